#pragma once
// A simulated machine for SDK tests: a temporary root with an SMBIOS table
// made by tools/smbios-table and a backlight file, and a controller profile
// for the simulated embedded controller. The environment points the SDK at
// both for the life of the object.

#include <string>

namespace sdktest {

// SMBIOS descriptions that the product detection recognises.
std::string CodeNameSmbios(const std::string& codeName);  // e.g. "BARV3S" -> platform 27
std::string UnknownProductSmbios();                        // no rule matches: 11

class SimulatedMachine {
public:
    // smbiosJson: description for tools/smbios-table; profileJson: controller.
    SimulatedMachine(const std::string& smbiosJson, const std::string& profileJson);
    ~SimulatedMachine();
    SimulatedMachine(const SimulatedMachine&) = delete;
    SimulatedMachine& operator=(const SimulatedMachine&) = delete;

    const std::string& Root() const { return root_; }
    std::string BacklightPath() const;
    std::string ReadBacklight() const;
    void RemoveBacklight() const;
    // Points the controller at a file that is not a valid profile.
    void BreakProfile() const;

private:
    std::string root_;
    std::string profile_;
};

}  // namespace sdktest
