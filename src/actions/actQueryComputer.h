#pragma once
#include <string>

#include "actions/SdkText.h"
#include "dispatch/mqAction.h"

namespace vornServer {

// computer/query: identity, versions, adaptor, switches, temperature and
// power-supply values, read through the SDK.
class actQueryComputer : public mqAction {
public:
    ~actQueryComputer() override;
    std::string Run(ClientItem* item) override;

    // Float replies use the stream defaults: 6 significant digits, no
    // trailing zeros (12.0 gives "12", 19.25 gives "19.25").
    static std::string formatVolts(float volts);

private:
    SdkTextBuffer buffer;
};

}  // namespace vornServer
