#include <ProcessorTime.h>
#include <RecordingLogger.h>
#include <gtest/gtest.h>
#include <zeb/ZebException.h>
#include <zebutil/SingleThreadAsyncTaskExecutor.h>
#include <zebutil/StopHandler.h>

#include <chrono>
#include <exception>
#include <future>
#include <memory>
#include <string>

#include "registry/ServiceList.h"

namespace {

std::string entry(const std::string& name, const std::string& more = "") {
    return R"({"name":")" + name + R"(","serverBaseUri":"http://127.0.0.1:1","serverBasePath":"/")" + more +
           "}";
}

TEST(ServiceList, HasTheAddressOfEachService) {
    const auto list = zeb::ServiceList::read("[" + entry("A") + "," + entry("B") + "]");
    ASSERT_EQ(list.endpoints.size(), 2U);
    EXPECT_EQ(list.endpoints.at("B").serverBaseUri, "http://127.0.0.1:1");
    EXPECT_TRUE(list.ignored.empty());
}

TEST(ServiceList, MayBeEmpty) {
    EXPECT_TRUE(zeb::ServiceList::read(" [ ] ").endpoints.empty());
}

TEST(ServiceList, KeepsNothingElseOfAnEntry) {
    const auto list = zeb::ServiceList::read("[" + entry("A", R"(,"x":[{},{},[1,2,{"y":null}]])") + "]");
    EXPECT_EQ(list.endpoints.count("A"), 1U);
}

TEST(ServiceList, IgnoresAnEntryThatIsNoObject) {
    const auto list = zeb::ServiceList::read("[5," + entry("A") + "]");
    ASSERT_EQ(list.ignored.size(), 1U);
    EXPECT_EQ(list.ignored[0].position, 0U);
    EXPECT_NE(list.ignored[0].reason.find("expected an object, got a number"), std::string::npos);
    EXPECT_EQ(list.endpoints.count("A"), 1U);
}

TEST(ServiceList, IsReadNoFurtherOnceItsExecutorIsStopped) {
    zebutil::SingleThreadAsyncTaskExecutor executor(
        "reader", std::make_unique<test_support::RecordingLogger>(
                      std::make_shared<test_support::RecordedLog>(), "reader"));
    std::promise<void> hasBegun;
    bool isUnfinished = false;
    executor.add(
        [&] {
            const auto stopped = std::make_shared<std::promise<void>>();
            const zebutil::StopHandler handler([stopped] { stopped->set_value(); });
            hasBegun.set_value();
            stopped->get_future().wait();
            isUnfinished = zeb::ServiceList::read("[" + entry("A") + "]").isUnfinished;
        },
        "list");
    executor.start();
    hasBegun.get_future().wait();
    executor.stop();
    EXPECT_TRUE(isUnfinished);
}

TEST(ServiceList, DoesNotShowAnEntryThatMayContainAPassword) {
    const auto list = zeb::ServiceList::read(R"(["http://user:secret@host"])");
    ASSERT_EQ(list.ignored.size(), 1U);
    EXPECT_EQ(list.ignored[0].reason.find("secret"), std::string::npos) << list.ignored[0].reason;
}

TEST(ServiceList, DoesNotShowWhatStandsInPlaceOfAList) {
    try {
        zeb::ServiceList::read(R"("http://user:secret@host")");
        FAIL() << "it was read";
    } catch (const zeb::ZebException& exception) {
        EXPECT_EQ(std::string(exception.what()).find("secret"), std::string::npos) << exception.what();
    }
}

TEST(ServiceList, KnowsWhyTheEntryOfANameCannotBeUsed) {
    const auto list = zeb::ServiceList::read(R"([{"name":"A","serverBaseUri":"x","serverBasePath":"/"}])");
    EXPECT_NE(list.refused.at("A").find("\"x\" is not the base URI of a server"), std::string::npos);
}

TEST(ServiceList, TellsAReasonOnce) {
    EXPECT_EQ(zeb::ServiceList::read("[{},{},{},5]").ignored.size(), 2U);
}

TEST(ServiceList, IgnoresAnEntryThatIsTooLarge) {
    const auto list = zeb::ServiceList::read(
        "[" + entry("A", R"(,"x":")" + std::string(zeb::ServiceList::kLargestEntry, 'x') + "\"") + "]");
    EXPECT_TRUE(list.endpoints.empty());
    ASSERT_EQ(list.ignored.size(), 1U);
}

TEST(ServiceList, IsCutWhenItHasTooManyEntries) {
    std::string text = "[0";
    for (std::size_t number = 0; number < zeb::ServiceList::kMostEntries; ++number) {
        text += ",0";
    }
    const auto list = zeb::ServiceList::read(text + "]");
    EXPECT_TRUE(list.isCut);
    EXPECT_EQ(list.ignored.size(), 1U);
}

TEST(ServiceList, RefusesATextThatIsNoList) {
    for (const char* const text : {"", "{}", "[", "[{}", "[{}]]", "[{},]", "[1 2]", "null"}) {
        EXPECT_THROW(zeb::ServiceList::read(text), std::exception) << text;
    }
}

// A registry may send anything, and the callbacks wait meanwhile.
TEST(ServiceList, OfJunkIsReadInLinearTime) {
    const auto read = [](int entries) {
        std::string text = "[{}";
        for (int entry = 1; entry < entries; ++entry) {
            text += ",{}";
        }
        EXPECT_TRUE(zeb::ServiceList::read(text + "]").endpoints.empty());
    };
    constexpr int mebibyte = 1024 * 1024;
    EXPECT_TRUE(test_support::isLinear(read, mebibyte / 3 / 4));
}

}  // namespace
