#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "actions/actControlComputer.h"
#include "actions/actQueryBattery.h"
#include "actions/actQueryComputer.h"
#include "protocol/CommandWords.h"

using namespace vornServer;

namespace {

// Nothing in this program opens the SDK: every hardware call is refused, so
// each action must answer empty for every word, whatever the option, and
// only the service's own version needs no SDK.
std::string Ask(mqAction& action, mqCmdType cmd, const std::string& opt) {
    ClientItem item;
    item.cmd = cmd;
    item.opt = opt;
    return action.Run(&item);
}

TEST(ActionsWithoutSdk, OnlyTheServiceVersionAnswers) {
    actQueryComputer computer;
    actQueryBattery battery;
    actControlComputer control;
    for (const auto& [word, code] : kCommandWords) {
        for (const char* opt : {"", "0", "1", "4", "80"}) {
            EXPECT_EQ(Ask(computer, code, opt), code == cmdUlmarVersion ? "2.1.186" : "") << word << '/' << opt;
            EXPECT_EQ(Ask(battery, code, opt), "") << word << '/' << opt;
            EXPECT_EQ(Ask(control, code, opt), "") << word << '/' << opt;
        }
    }
}

}  // namespace
