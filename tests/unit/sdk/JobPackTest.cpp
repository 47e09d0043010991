// The job pack runs its jobs in order and stops at the first failure; the
// locker passes its result on.

#include <gtest/gtest.h>

#include <cstring>

#include "SdkTestSupport.h"
#include "sdk/core/APIFunction.h"
#include "sdk/core/CAPIJobCheckData.h"
#include "sdk/core/CAPIJobLinuxWrite.h"
#include "sdk/core/CAPIJobUnsupported.h"
#include "sdk/core/CAPILocker.h"

using namespace vornAPI;

namespace {

// Same empty record as in the other job tests; each job owns the one it is given.
std::unique_ptr<CAPICommandData> Record() { return std::make_unique<CAPICommandData>(); }

class JobPack : public ::testing::Test {
protected:
    // The backlight file starts at "50", so any other text shows that the write job ran.
    sdktest::SimulatedMachine machine{sdktest::CodeNameSmbios("BARV3S"), "{}"};
};

// The read job fails first, so Run reports Failed and the write job never touches the file.
TEST_F(JobPack, StopsAtTheFirstFailure) {
    CAPIExchange exchange(SetBrightness);
    exchange.value = 77;
    CAPIJobPack pack;
    pack.AddJob(std::make_unique<CAPIJobWMIRead>(Record(), &exchange));
    pack.AddJob(std::make_unique<CAPIJobLinuxWrite>(Record(), &exchange));
    EXPECT_EQ(pack.Run(), Failed);
    EXPECT_EQ(exchange.message, "function not supported");
    EXPECT_EQ(machine.ReadBacklight(), "50") << "the second job must not run";
}

TEST_F(JobPack, RunsEveryJobInOrder) {
    CAPIExchange exchange(SetBrightness);
    exchange.value = 77;
    CAPIJobPack pack;
    // A plain CAPIJobItem runs and lets the pack go on; the write then stores 77 before the
    // power-setting job fails with an empty message, and nothing already done is undone.
    pack.AddJob(std::make_unique<CAPIJobItem>(Record(), &exchange));
    pack.AddJob(std::make_unique<CAPIJobLinuxWrite>(Record(), &exchange));
    pack.AddJob(std::make_unique<CAPIJobPowerSetting>(Record(), &exchange));
    EXPECT_EQ(pack.Run(), Failed);
    EXPECT_EQ(machine.ReadBacklight(), "77") << "jobs before the failing one stay done";
    EXPECT_EQ(exchange.message, "");
}

TEST_F(JobPack, SkipsJobsWithoutRecordOrExchange) {
    CAPIExchange exchange(SetBrightness);
    exchange.value = 12;
    struct Case {
        bool firstHasRecord;
        bool secondPresent;
        APIResult result;
    };
    // Jobs lacking a record or an exchange, and null entries, are skipped rather than failed:
    // Success needs at least one job that ran, otherwise NotInitialized. For {false, true} the
    // read job has no record and is skipped, the write runs, so Success.
    for (Case c : {Case{false, false, NotInitialized}, Case{false, true, Success},
                   Case{true, true, Success}, Case{true, false, NotInitialized}}) {
        CAPIJobPack pack;
        pack.AddJob(std::make_unique<CAPIJobWMIRead>(c.firstHasRecord ? Record() : nullptr,
                                                     c.firstHasRecord ? nullptr : &exchange));
        if (c.secondPresent) pack.AddJob(std::make_unique<CAPIJobLinuxWrite>(Record(), &exchange));
        pack.AddJob(nullptr);
        EXPECT_EQ(pack.Run(), c.result);
    }
    EXPECT_EQ(exchange.message, "") << "a skipped job says nothing";
    CAPIJobPack empty;
    EXPECT_EQ(empty.Run(), NotInitialized);
}

TEST_F(JobPack, LockerReturnsWhatThePackReturned) {
    CAPIExchange exchange(GetSDKVersion);
    char text[255];
    exchange.outText = text;
    CAPILocker locker;
    struct Case {
        int jobs;  // 0 none, 1 succeeding, 2 failing
        APIResult result;
    };
    // Lock hands back the pack's own result in each case; the final text check shows case 1's
    // check-data job wrote the version.
    for (Case c : {Case{0, NotInitialized}, Case{1, Success}, Case{2, Failed}}) {
        CAPIJobPack pack;
        if (c.jobs == 1) pack.AddJob(std::make_unique<CAPIJobCheckData>(Record(), &exchange));
        if (c.jobs == 2) pack.AddJob(std::make_unique<CAPIJobPowerSetting>(Record(), &exchange));
        EXPECT_EQ(locker.Lock(&pack, 0), c.result);
    }
    EXPECT_STREQ(text, "USDK_L_3.19");
}

}  // namespace
