// What a check says about a configuration. Every text that a user sees is here in full.

#include <ChildProcess.h>
#include <NoDescriptors.h>
#include <RecordingAraLog.h>
#include <TemporaryDirectory.h>
#include <TestBuild.h>
#include <csc_logging/CSCLogging.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <kelo-client/ConfigurationCheck.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace {

using kelo_client::checkConfiguration;
using kelo_client::checkConfigurationText;
using kelo_client::ConfigurationFinding;
using test_support::TemporaryDirectory;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;
using Severity = ConfigurationFinding::Severity;

const std::string kDefaultsApply =
    R"(the defaults apply: the mode "dynamicOnly", with a service registry at "http://[::1]:80")";
const std::string kModes = R"(The modes are "staticOnly", "dynamicOnly" and "staticBeforeDynamic")";
const std::string kNeverConnected = "the library logs an error and never connects to the service";

constexpr const char* kComplete = R"({
  "serviceRegistrySettings": {
    "mode": "staticOnly",
    "serviceSettings": [{"service": "ClampControl", "useSeparator": true, "watchdogTimeout": 1000}]
  },
  "services": {
    "ClampControl": {
      "serverBaseUri": "http://127.0.0.1:8080",
      "serverBasePathHTTP": "/bus/",
      "separatorAfterRessource": "-"
    }
  }
})";

std::string said(const std::string& text) {
    return checkConfigurationText(text, "c.json").findingsText();
}

/// A configuration with this section of the registry, and a service.
std::string withRegistry(const std::string& settings) {
    return "{\"serviceRegistrySettings\": " + settings +
           R"(, "services": {"ClampControl": {"serverBaseUri": "http://a:1"}}})";
}

/// A configuration with these members of the service, whose address counts.
std::string withService(const std::string& members) {
    return R"({"serviceRegistrySettings": {"mode": "staticOnly", "serviceSettings": [{"service": "ClampControl",
"useSeparator": true, "watchdogTimeout": 1}]}, "services": {"ClampControl": {
)" + members +
           "}}}";
}

/// A configuration with these entries, and a service without a watchdog of its own.
std::string withEntries(const std::string& entries) {
    return R"({"services": {"ClampControl": {"serverBaseUri": "http://a:1"}}, "serviceRegistrySettings":
{"mode": "staticOnly", "serviceSettings": [)" +
           entries + "]}}";
}

constexpr const char* kUri = R"("serverBaseUri": "http://a:1")";

/// A configuration and a line that the check prints about it.
struct Case {
    const char* name;
    std::string text;
    std::string line;
};

void PrintTo(const Case& testCase, std::ostream* stream) {
    *stream << testCase.name;
}

class ConfigurationCheckOf : public testing::TestWithParam<Case> {};

TEST_P(ConfigurationCheckOf, SaysWhatIsWrongAndWhere) {
    EXPECT_THAT("\n" + said(GetParam().text), HasSubstr("\nc.json:" + GetParam().line + "\n"));
}

const auto kNameOfCase = [](const auto& instance) { return instance.param.name; };

INSTANTIATE_TEST_SUITE_P(
    AFile, ConfigurationCheckOf,
    testing::Values(
        Case{"ThatIsEmpty", "",
             " error: the file is empty, so " + kDefaultsApply + ". Expected: one JSON object, at least {}."},
        Case{"WithNothingButWhiteSpace", " \n\t ",
             " error: the file is empty, so " + kDefaultsApply + ". Expected: one JSON object, at least {}."},
        Case{"WithASyntaxError", "{\n  \"services\": {\n    oops\n  }\n}",
             "3:5: error: the file is not JSON: expected a key in quotes, so " + kDefaultsApply +
                 ". Nothing else in the file was checked."},
        Case{"ThatEndsTooSoon", "{\"services\": {",
             "1:15: error: the file is not JSON: expected a key in quotes; the file ends here, so " +
                 kDefaultsApply + ". Nothing else in the file was checked."},
        Case{"WithACommaTooMany", "{\"services\": {},\n}",
             "2:1: error: the file is not JSON: expected a key in quotes; JSON has no comma behind the last "
             "one, so " +
                 kDefaultsApply + ". Nothing else in the file was checked."},
        Case{"WithAComment", "{\n// a comment\n}",
             "2:1: error: the file is not JSON: expected a key in quotes; JSON has no comments, so " +
                 kDefaultsApply + ". Nothing else in the file was checked."},
        Case{"WithSingleQuotes", "{'services': {}}",
             "1:2: error: the file is not JSON: expected a key in quotes; JSON has double quotes only, so " +
                 kDefaultsApply + ". Nothing else in the file was checked."},
        Case{"WithAByteOrderMark", "\xEF\xBB\xBF{}",
             "1:1: error: the file is not JSON: expected an object; the file begins with a byte order mark, "
             "which JSON does not have, so " +
                 kDefaultsApply + ". Nothing else in the file was checked."},
        Case{"InUtf16", std::string("\xFF\xFE{\0}\0", 6),
             "1:1: error: the file is not JSON: expected an object; the file seems to be UTF-16, and must be "
             "UTF-8, so " +
                 kDefaultsApply + ". Nothing else in the file was checked."},
        Case{"WithAnotherRoot", " [1, 2]",
             "1:2: error: the file is JSON, but its value is not an object, so " + kDefaultsApply +
                 R"(. Expected: an object, such as {"serviceRegistrySettings": {}, "services": {}}.)"},
        Case{"ThatIsTooLarge", "{}" + std::string(1'048'575, ' '),
             " error: the file is larger than 1048576 bytes, so " + kDefaultsApply +
                 ". Expected: a smaller file."}),
    kNameOfCase);

INSTANTIATE_TEST_SUITE_P(
    AKey, ConfigurationCheckOf,
    testing::Values(
        Case{"ThatIsMistyped", R"({"servces": {}})",
             R"(1:2: warning: unknown key "servces"; did you mean "services"?)"},
        Case{"InAnotherCase", R"({"Services": {}})",
             R"(1:2: warning: unknown key "Services"; did you mean "services"?)"},
        Case{
            "WithUnderscores", R"({"service_registry_settings": {}})",
            R"(1:2: warning: unknown key "service_registry_settings"; did you mean "serviceRegistrySettings"?)"},
        Case{"OfTheRegistryThatIsMistyped", withRegistry(R"({"httpUrl": "http://a"})"),
             R"(1:30: warning: serviceRegistrySettings: unknown key "httpUrl"; did you mean "httpUri"?)"},
        Case{
            "OfAnEntryThatIsMistyped", withEntries(R"({"useSeperator": true})"),
            R"(2:45: warning: serviceRegistrySettings.serviceSettings[0]: unknown key "useSeperator"; did you )"
            R"(mean "useSeparator"?)"},
        Case{
            "OfAServiceThatIsMistyped", withService(R"("serverBaseUrl": "http://a:1")"),
            R"(3:1: warning: services.ClampControl: unknown key "serverBaseUrl"; did you mean "serverBaseUri"?)"},
        Case{
            "WithTwoLettersExchanged", withService(R"("serverBaesUri": "http://a:1")"),
            R"(3:1: warning: services.ClampControl: unknown key "serverBaesUri"; did you mean "serverBaseUri"?)"},
        Case{"WithASingleS", withService(R"("separatorAfterResource": "/")"),
             R"(3:1: warning: services.ClampControl: unknown key "separatorAfterResource"; did you mean )"
             R"("separatorAfterRessource"?)"},
        Case{"ThatIsOnlyTheBeginning", withService(R"("serverBasePath": "/")"),
             R"(3:1: warning: services.ClampControl: unknown key "serverBasePath"; did you mean )"
             R"("serverBasePathHTTP"?)"},
        Case{"ThatBelongsElsewhere", R"({"mode": "staticOnly"})",
             R"(1:2: warning: unknown key "mode" here; "mode" belongs in "serviceRegistrySettings")"},
        Case{
            "ThatResemblesNone", withRegistry(R"({"colour": "red"})"),
            R"(1:30: warning: serviceRegistrySettings: unknown key "colour"; it is ignored. The keys here are )"
            R"("mode", "httpUri", "serviceSettings")"},
        Case{"WithEscapes", R"({"\u0073ervices": {}, "serv\u0069ce": {}})",
             R"(1:23: warning: unknown key "service"; did you mean "services"?)"},
        Case{
            "ThatIsRepeated", "{\"services\": {},\n\"services\": {}}",
            R"(2:1: warning: repeated key "services", which is also at line 1, column 2; only the last one counts)"},
        Case{"OfAServiceThatIsRepeated",
             withService("\"serverBaseUri\": \"a\",\n\"serverBaseUri\": \"http://a:1\""),
             R"(4:1: warning: services.ClampControl: repeated key "serverBaseUri", which is also at line 3, )"
             R"(column 1; only the last one counts)"},
        Case{
            "ThatIsARepeatedService", "{\"services\": {\"A\": {},\n\"A\": {}}}",
            R"(2:1: warning: services: repeated key "A", which is also at line 1, column 15; only the last one )"
            R"(counts)"}),
    kNameOfCase);

INSTANTIATE_TEST_SUITE_P(
    ASection, ConfigurationCheckOf,
    testing::Values(
        Case{"OfTheRegistryThatIsNoObject", R"({"serviceRegistrySettings": []})",
             "1:29: warning: serviceRegistrySettings: expected an object, found an array; it is ignored"},
        Case{"OfServicesThatIsNoObject", R"({"services": "none"})",
             "1:14: warning: services: expected an object, found a string; it is ignored"},
        Case{"OfEntriesThatIsNoArray", withRegistry(R"({"serviceSettings": {}})"),
             "1:49: warning: serviceRegistrySettings.serviceSettings: expected an array, found an object; it "
             "is "
             "ignored"},
        Case{"OfAServiceThatIsNoObject", R"({"services": {"ClampControl": null}})",
             "1:31: warning: services.ClampControl: expected an object, found null; it is ignored"}),
    kNameOfCase);

INSTANTIATE_TEST_SUITE_P(
    AMode, ConfigurationCheckOf,
    testing::Values(
        Case{"ThatIsUnknown", withRegistry(R"({"mode": "sttaicOnly"})"),
             R"(1:38: warning: serviceRegistrySettings.mode: unknown mode "sttaicOnly", so the mode is )"
             R"("dynamicOnly"; did you mean "staticOnly"? )" +
                 kModes},
        Case{"InAnotherCase", withRegistry(R"({"mode": "STATIC_ONLY"})"),
             R"(1:38: warning: serviceRegistrySettings.mode: unknown mode "STATIC_ONLY", so the mode is )"
             R"("dynamicOnly"; did you mean "staticOnly"? )" +
                 kModes},
        Case{"ThatResemblesNone", withRegistry(R"({"mode": "automatic gear"})"),
             R"(1:38: warning: serviceRegistrySettings.mode: unknown mode "automatic gear", so the mode is )"
             R"("dynamicOnly". )" +
                 kModes},
        Case{"WithTheDefaultText", withRegistry(R"({"mode": "static"})"),
             R"(1:38: note: serviceRegistrySettings.mode: "static" does not name a mode, so the mode is )"
             R"("dynamicOnly". )" +
                 kModes},
        Case{"ThatIsEmpty", withRegistry(R"({"mode": ""})"),
             R"(1:38: note: serviceRegistrySettings.mode: "" does not name a mode, so the mode is )"
             R"("dynamicOnly". )" +
                 kModes},
        Case{"ThatIsMissing", withRegistry("{}"),
             R"(1:2: note: serviceRegistrySettings.mode: not set, so the mode is "dynamicOnly". )" + kModes},
        Case{"OfAnotherType", withRegistry(R"({"mode": 1})"),
             R"(1:38: warning: serviceRegistrySettings.mode: expected a string, found the number 1; it is )"
             R"(ignored, and the mode is "dynamicOnly". )" +
                 kModes},
        Case{
            "ThatDoesNotUseAnAddress", withRegistry(R"({"mode": "dynamic only"})"),
            R"(1:102: warning: services.ClampControl.serverBaseUri: with the mode "dynamicOnly" it is not used )"
            R"(to connect: the service registry says where the service is. The modes "staticOnly" and )"
            R"("staticBeforeDynamic" use it. It lets the registry name an http address)"},
        Case{
            "ThatIsToldAndDoesNotUseAnAddress", withRegistry(R"({"mode": "dynamicOnly"})"),
            R"(1:101: note: services.ClampControl.serverBaseUri: with the mode "dynamicOnly" it is not used )"
            R"(to connect: the service registry says where the service is. The modes "staticOnly" and )"
            R"("staticBeforeDynamic" use it. It lets the registry name an http address)"},
        Case{"StaticOnlyWithoutTheService",
             R"({"serviceRegistrySettings": {"mode": "staticOnly"}, "services": {}})",
             R"(1:53: error: services.ClampControl: there is no object for this service, and the mode is )"
             R"("staticOnly"; )" +
                 kNeverConnected},
        Case{"StaticOnlyWithoutServices", R"({"serviceRegistrySettings": {"mode": "staticOnly"}})",
             R"( error: services.ClampControl: there is no object for this service, and the mode is )"
             R"("staticOnly"; )" +
                 kNeverConnected}),
    kNameOfCase);

INSTANTIATE_TEST_SUITE_P(
    AnHttpUri, ConfigurationCheckOf,
    testing::Values(
        Case{
            "ThatIsMissing", withRegistry(R"({"mode": "dynamicOnly"})"),
            R"(1:2: warning: serviceRegistrySettings.httpUri: not set, so the service registry is expected at )"
            R"("http://[::1]:80"; services whose address comes from the registry stay disconnected if it is not )"
            R"(there)"},
        Case{
            "ThatIsMissingAndNotNeeded", withRegistry(R"({"mode": "staticBeforeDynamic"})"),
            R"(1:2: note: serviceRegistrySettings.httpUri: not set, so the service registry is expected at )"
            R"("http://[::1]:80"; services whose address comes from the registry stay disconnected if it is not )"
            R"(there)"},
        Case{
            "OfAnotherType", withRegistry(R"({"httpUri": false})"),
            R"(1:41: warning: serviceRegistrySettings.httpUri: expected a string, found false; it is ignored, )"
            R"(and the service registry is expected at "http://[::1]:80")"},
        Case{
            "ThatCannotBeUsed", withRegistry(R"({"mode": "dynamicOnly", "httpUri": "10.0.0.1:80"})"),
            R"(1:64: error: serviceRegistrySettings.httpUri: "10.0.0.1:80" is not the base URI of a server: its )"
            R"(scheme is neither http nor https; expected http://host:port or https://host:port; )"
            R"(services whose address comes from the registry stay disconnected; did you mean "http://10.0.0.1:80"?)"},
        Case{
            "ThatCannotBeUsedAndIsNotNeeded",
            withRegistry(R"({"mode": "staticBeforeDynamic", "httpUri": "http://a/../b"})"),
            R"(1:72: warning: serviceRegistrySettings.httpUri: "/../b" is not a base path: it contains a segment )"
            R"("." or ".."; services whose address comes from the registry stay disconnected)"},
        Case{"ThatIsNotUsed", withRegistry(R"({"mode": "staticOnly", "httpUri": "http://a"})"),
             R"(1:63: note: serviceRegistrySettings.httpUri: not used with the mode "staticOnly")"}),
    kNameOfCase);

/// What the check says about an address: how it shows it, what is wrong, and what was probably meant.
Case uriCase(const char* name, const std::string& uri, const std::string& shown, const std::string& fault,
             const std::string& meant = "") {
    return {name, withService(R"("serverBaseUri": ")" + uri + '"'),
            "3:18: error: services.ClampControl.serverBaseUri: \"" + shown +
                "\" is not the base URI of a server: " + fault +
                "; expected http://host:port or https://host:port; " + kNeverConnected + meant};
}

INSTANTIATE_TEST_SUITE_P(
    ABaseUri, ConfigurationCheckOf,
    testing::Values(
        uriCase("WithoutAScheme", "127.0.0.1:8080", "127.0.0.1:8080", "its scheme is neither http nor https",
                "; did you mean \"http://127.0.0.1:8080\"?"),
        uriCase("WithAnotherScheme", "ws://host", "ws://host", "its scheme is neither http nor https"),
        uriCase("WithUserInformation", "http://user:secret@host", "http://***@host",
                "it contains user information"),
        uriCase("WithAQuery", "http://host?key=secret", "http://host", "it contains a query or a fragment"),
        uriCase("WithAFragment", "http://host#a", "http://host", "it contains a query or a fragment"),
        uriCase("WithAControlCharacter", "http://host\\u0007", "http://host\\x07",
                "it contains a character that does not belong there"),
        uriCase("WithABadPort", "http://host:99999", "http://host:99999",
                "its port is not a number from 1 to 65535"),
        uriCase("WithAPath", "http://host:1/bus", "http://host:1/bus", "it contains a path",
                R"(; the path "/bus" belongs in "serverBasePathHTTP")"),
        Case{"ThatIsMissing", withService(R"("serverBasePathHTTP": "/")"),
             R"(2:61: error: services.ClampControl: "serverBaseUri" is missing; )" + kNeverConnected +
                 R"(. Expected: its server, such as "http://127.0.0.1:8080")"},
        Case{"OfAnotherType", withService(R"("serverBaseUri": 5)"),
             "3:18: error: services.ClampControl.serverBaseUri: expected a string, found the number 5; " +
                 kNeverConnected},
        Case{"ThatIsNull", withService(R"("serverBaseUri": null)"),
             "3:18: error: services.ClampControl.serverBaseUri: expected a string, found null; " +
                 kNeverConnected},
        Case{"WithHttpAtThePortOfHttps", withService(R"("serverBaseUri": "http://a:443")"),
             "3:18: warning: services.ClampControl.serverBaseUri: http at port 443, where servers expect "
             "https; "
             "did you mean \"https\"?"},
        Case{"WithHttpsAtThePortOfHttp", withService(R"("serverBaseUri": "https://a:80")"),
             "3:18: warning: services.ClampControl.serverBaseUri: https at port 80, where servers expect "
             "http; "
             "did you mean \"http\"?"},
        Case{
            "WithHttpBesideHttps",
            R"({"serviceRegistrySettings": {"mode": "staticBeforeDynamic", "httpUri": "https://registry"},
"services": {"ClampControl": {"serverBaseUri": "http://a:1"}}})",
            "2:48: warning: services.ClampControl.serverBaseUri: uses http, although "
            "serviceRegistrySettings.httpUri uses https: what is sent and received here is neither encrypted "
            "nor protected"}),
    kNameOfCase);

INSTANTIATE_TEST_SUITE_P(
    ASettingOfAService, ConfigurationCheckOf,
    testing::Values(
        Case{
            "ThatIsNoBasePath", withService(std::string(kUri) + R"(, "serverBasePathHTTP": "/a?b")"),
            R"(3:54: error: services.ClampControl.serverBasePathHTTP: "/a" is not a base path: it contains a )"
            R"(query or a fragment; expected a path such as "/" or "/bus/"; )" +
                kNeverConnected},
        Case{"ThatIsABasePathOfAnotherType", withService(std::string(kUri) + R"(, "serverBasePathHTTP": [])"),
             "3:54: error: services.ClampControl.serverBasePathHTTP: expected a string, found an array; " +
                 kNeverConnected},
        Case{"ThatIsASeparatorOfAnotherType",
             withService(std::string(kUri) + R"(, "separatorAfterRessource": true)"),
             "3:59: error: services.ClampControl.separatorAfterRessource: expected a string, found true; " +
                 kNeverConnected},
        Case{"BesideOneOfAnotherType",
             withService(R"("serverBaseUri": "http://a:x", "serverBasePathHTTP": 5)"),
             R"(3:18: error: services.ClampControl.serverBaseUri: "http://a:x" is not the base URI of a )"
             "server: its port is not a number from 1 to 65535; expected http://host:port or "
             "https://host:port; " +
                 kNeverConnected},
        Case{
            "ThatIsNotUsed", withService(std::string(kUri) + R"(, "serverBasePathWS": "/ws/")"),
            R"(3:52: note: services.ClampControl.serverBasePathWS: not used: "serverBasePathHTTP" is the base )"
            R"(path of the WebSocket, too)"},
        Case{
            "ThatIsNotUsedAndOfAnotherType", withService(std::string(kUri) + R"(, "serverBasePathWS": 1)"),
            R"(3:52: warning: services.ClampControl.serverBasePathWS: expected a string, found the number 1; not )"
            R"(used: "serverBasePathHTTP" is the base path of the WebSocket, too)"},
        Case{"ThatIsASeparatorNobodyUses",
             R"({"services": {"ClampControl": {"separatorAfterRessource": "-"}}})",
             R"(1:59: note: services.ClampControl.separatorAfterRessource: not used: no entry of )"
             R"("serviceSettings" has "useSeparator": true for this service)"},
        Case{"ThatIsAWatchdogAsText", withService(std::string(kUri) + R"(, "watchdogTimeout": "1000")"),
             "3:51: error: services.ClampControl.watchdogTimeout: expected an integer of 64 bits, in "
             "milliseconds, found a string; " +
                 kNeverConnected},
        Case{"ThatIsAWatchdogWithAFraction", withService(std::string(kUri) + R"(, "watchdogTimeout": 1.0)"),
             "3:51: error: services.ClampControl.watchdogTimeout: expected an integer of 64 bits, in "
             "milliseconds, found the number 1.0; " +
                 kNeverConnected},
        Case{"ThatIsAWatchdogBeyond64Bits",
             withService(std::string(kUri) + R"(, "watchdogTimeout": 9223372036854775808)"),
             "3:51: error: services.ClampControl.watchdogTimeout: expected an integer of 64 bits, in "
             "milliseconds, found the number 9223372036854775808; " +
                 kNeverConnected},
        Case{"ThatIsAWatchdogThatDoesNotCount", withService(std::string(kUri) + R"(, "watchdogTimeout": 5)"),
             R"(3:51: note: services.ClampControl.watchdogTimeout: not used: that of the entry in )"
             R"("serviceSettings" at line 1, column 72 counts)"},
        Case{
            "ThatIsANegativeWatchdog", R"({"services": {"ClampControl": {"watchdogTimeout": -5}}})",
            R"(1:51: warning: services.ClampControl.watchdogTimeout: a negative interval counts as 0, so )"
            R"(service "ClampControl" has no watchdog; expected the milliseconds between two pings, such as 1000)"},
        Case{
            "ThatIsAWatchdogOfZero", R"({"services": {"ClampControl": {"watchdogTimeout": 0}}})",
            R"(1:51: note: services.ClampControl.watchdogTimeout: the watchdog of service "ClampControl" is off)"},
        Case{
            "ThatIsAWatchdogOfMoreThanAYear",
            R"({"services": {"ClampControl": {"watchdogTimeout": 31536000001}}})",
            R"(1:51: warning: services.ClampControl.watchdogTimeout: longer than a year, so 31536000000 ms apply; )"
            R"(expected the milliseconds between two pings, such as 1000)"},
        Case{
            "ThatIsNoWatchdog", R"({"services": {"ClampControl": {}}})",
            R"(1:15: warning: services.ClampControl: the service has no watchdog, so a server that hangs, or a )"
            R"(network that loses everything, is noticed late or never; add {"service": "ClampControl", )"
            R"("useSeparator": false, "watchdogTimeout": 1000} to "serviceRegistrySettings.serviceSettings")"}),
    kNameOfCase);

INSTANTIATE_TEST_SUITE_P(
    AnEntry, ConfigurationCheckOf,
    testing::Values(
        Case{
            "WithoutUseSeparator", withEntries(R"({"service": "ClampControl", "watchdogTimeout": 1000})"),
            R"(2:44: warning: serviceRegistrySettings.serviceSettings[0]: this entry is skipped: )"
            R"("useSeparator" is missing (expected true or false); so service "ClampControl" has no watchdog)"},
        Case{"WithATextForTheWatchdog",
             withEntries(R"({"service": "ClampControl", "useSeparator": true, "watchdogTimeout": "1000"})"),
             R"(2:44: warning: serviceRegistrySettings.serviceSettings[0]: this entry is skipped: )"
             R"("watchdogTimeout" is a string (expected an integer of 64 bits, in milliseconds); so service )"
             R"("ClampControl" has no watchdog)"},
        Case{"WithANegativeInterval", withEntries(R"({"service": "ClampControl", "watchdogTimeout": -5})"),
             R"(2:44: warning: serviceRegistrySettings.serviceSettings[0]: this entry is skipped: )"
             R"("useSeparator" is missing (expected true or false), "watchdogTimeout" is negative (expected )"
             R"(milliseconds, such as 1000); so service "ClampControl" has no watchdog)"},
        Case{
            "WithSeveralFaults", withEntries(R"({"service": 5, "useSeparator": 1})"),
            R"(2:44: warning: serviceRegistrySettings.serviceSettings[0]: this entry is skipped: "service" is )"
            R"(the number 5 (expected a string), "useSeparator" is the number 1 (expected true or false), )"
            R"("watchdogTimeout" is missing (expected an integer of 64 bits, in milliseconds))"},
        Case{
            "ThatIsSkippedWithoutAnEffect",
            R"({"services": {"ClampControl": {"serverBaseUri": "http://a:1", "watchdogTimeout": 7}},
"serviceRegistrySettings": {"mode": "staticOnly", "serviceSettings": [{"service": "ClampControl"}]}})",
            R"(2:71: warning: serviceRegistrySettings.serviceSettings[0]: this entry is skipped: )"
            R"("useSeparator" is missing (expected true or false), "watchdogTimeout" is missing (expected an )"
            R"(integer of 64 bits, in milliseconds))"},
        Case{"ThatIsNoObject", withEntries("5"),
             "2:44: warning: serviceRegistrySettings.serviceSettings[0]: expected an object, found the "
             "number 5; "
             "this entry is skipped"},
        Case{"ThatIsRepeated",
             withEntries(R"({"service": "ClampControl", "useSeparator": true, "watchdogTimeout": 1},
{"service": "ClampControl", "useSeparator": true, "watchdogTimeout": 2})"),
             R"(3:1: warning: serviceRegistrySettings.serviceSettings[1]: this entry is ignored: service )"
             R"("ClampControl" has an entry already, at line 2, column 44, and the first one counts)"},
        Case{
            "WithANegativeWatchdog",
            withEntries(R"({"service": "ClampControl", "useSeparator": true, "watchdogTimeout": -1})"),
            R"(2:113: warning: serviceRegistrySettings.serviceSettings[0].watchdogTimeout: a negative interval )"
            R"(counts as 0, so service "ClampControl" has no watchdog; expected the milliseconds between two )"
            R"(pings, such as 1000)"},
        Case{
            "WithAnotherService",
            withEntries(R"({"service": "ClampControll", "useSeparator": true, "watchdogTimeout": 1})"),
            R"(2:56: warning: serviceRegistrySettings.serviceSettings[0].service: the library does not know )"
            R"(service "ClampControll"; did you mean "ClampControl"?)"}),
    kNameOfCase);

INSTANTIATE_TEST_SUITE_P(
    AServiceName, ConfigurationCheckOf,
    testing::Values(
        Case{"ThatIsMistyped", R"({"services": {"ClampControll": {}}})",
             R"(1:15: warning: services: the library does not know service "ClampControll"; did you mean )"
             R"("ClampControl"?)"},
        Case{"InAnotherCase", R"({"services": {"clampcontrol": {}}})",
             R"(1:15: warning: services: the library does not know service "clampcontrol"; did you mean )"
             R"("ClampControl"?)"},
        Case{"ThatIsNoWord", R"({"services": {"a.b\n": 1}})",
             R"(1:24: warning: services["a.b\n"]: expected an object, found the number 1; it is ignored)"}),
    kNameOfCase);

// --------------------------------------------------------------------------------------- single faults

/// A fault in a configuration that has no other, and all that the check says about it.
struct Fault {
    const char* name;
    std::string right;
    std::string wrong;
    std::vector<std::string> lines;
};

void PrintTo(const Fault& fault, std::ostream* stream) {
    *stream << fault.name;
}

class FaultyConfiguration : public testing::TestWithParam<Fault> {};

TEST_P(FaultyConfiguration, IsToldWithTheReasonAndNothingElse) {
    std::string text = kComplete;
    text.replace(text.find(GetParam().right), GetParam().right.size(), GetParam().wrong);
    std::string expected;
    for (const std::string& line : GetParam().lines) {
        expected += "c.json:" + line + "\n";
    }
    EXPECT_EQ(said(text), expected);
}

const std::string kRegistryApplies =
    R"(not set, so the service registry is expected at "http://[::1]:80"; services whose address comes from the )"
    R"(registry stay disconnected if it is not there)";

INSTANTIATE_TEST_SUITE_P(
    With, FaultyConfiguration,
    testing::Values(
        Fault{
            "AMisspeltKey",
            "serverBaseUri",
            "serverBaseUrl",
            {R"(7:5: error: services.ClampControl: "serverBaseUri" is missing; )" + kNeverConnected +
                 R"(. Expected: its server, such as "http://127.0.0.1:8080")",
             R"(8:7: warning: services.ClampControl: unknown key "serverBaseUrl"; did you mean "serverBaseUri"?)"}},
        Fault{"ASyntaxError",
              "\"/bus/\",",
              "\"/bus/\"",
              {"10:7: error: the file is not JSON: expected a comma or the end of an object, so " +
               kDefaultsApply + ". Nothing else in the file was checked."}},
        Fault{"NothingInTheFile",
              kComplete,
              "",
              {" error: the file is empty, so " + kDefaultsApply +
               ". Expected: one JSON object, at least {}."}},
        Fault{"AWrongServiceName",
              "    \"ClampControl\"",
              "    \"ClampControll\"",
              {R"(6:3: error: services.ClampControl: there is no object for this service, and the mode is )"
               R"("staticOnly"; )" +
                   kNeverConnected,
               R"(7:5: warning: services: the library does not know service "ClampControll"; did you mean )"
               R"("ClampControl"?)"}},
        Fault{
            "AWrongMode",
            "staticOnly",
            "statically",
            {"2:3: warning: serviceRegistrySettings.httpUri: " + kRegistryApplies,
             R"(3:13: warning: serviceRegistrySettings.mode: unknown mode "statically", so the mode is )"
             R"("dynamicOnly"; did you mean "staticOnly"? )" +
                 kModes,
             R"(8:24: warning: services.ClampControl.serverBaseUri: with the mode "dynamicOnly" it is not used )"
             R"(to connect: the service registry says where the service is. The modes "staticOnly" and )"
             R"("staticBeforeDynamic" use it. It lets the registry name an http address)"}},
        Fault{"AWrongType",
              "\"/bus/\"",
              "5",
              {"9:29: error: services.ClampControl.serverBasePathHTTP: expected a string, found the number "
               "5; " +
               kNeverConnected}},
        Fault{
            "NoUseSeparator",
            "\"useSeparator\": true, ",
            "",
            {R"(4:25: warning: serviceRegistrySettings.serviceSettings[0]: this entry is skipped: )"
             R"("useSeparator" is missing (expected true or false); so service "ClampControl" has no watchdog)",
             R"(10:34: note: services.ClampControl.separatorAfterRessource: not used: no entry of )"
             R"("serviceSettings" has "useSeparator": true for this service)"}},
        Fault{
            "AWatchdogAsText",
            "1000",
            "\"1000\"",
            {R"(4:25: warning: serviceRegistrySettings.serviceSettings[0]: this entry is skipped: )"
             R"("watchdogTimeout" is a string (expected an integer of 64 bits, in milliseconds); so service )"
             R"("ClampControl" has no watchdog)",
             R"(10:34: note: services.ClampControl.separatorAfterRessource: not used: no entry of )"
             R"("serviceSettings" has "useSeparator": true for this service)"}},
        Fault{"AnotherWatchdogAsText",
              "\"separatorAfterRessource\": \"-\"",
              "\"watchdogTimeout\": \"1000\"",
              {"10:26: error: services.ClampControl.watchdogTimeout: expected an integer of 64 bits, in "
               "milliseconds, found a string; " +
               kNeverConnected}},
        // Only a connection can show these.
        Fault{"AWrongPort", "8080", "8081", {}}, Fault{"AWrongHost", "127.0.0.1", "192.0.2.1", {}},
        Fault{"AWrongPath", "/bus/", "/sub/", {}}, Fault{"HttpForHttps", "http:", "https:", {}}),
    [](const auto& instance) { return instance.param.name; });

// --------------------------------------------------------------------------------------- what is not said

TEST(ConfigurationCheck, SaysNothingAboutAConfigurationWithoutFaults) {
    EXPECT_EQ(said(kComplete), "");
}

TEST(ConfigurationCheck, SaysNothingAboutAServiceThatResemblesNone) {
    EXPECT_THAT(said(R"({"services": {"DoorControl": {}}})"), Not(HasSubstr("the library does not know")));
}

TEST(ConfigurationCheck, SaysNothingAboutTheKeyOfASchema) {
    std::string text = kComplete;
    text.insert(1, R"("$schema": "ClientConfig.schema.json",)");
    EXPECT_EQ(said(text), "");
}

TEST(ConfigurationCheck, SaysNothingTwiceAboutAWatchdogThatASkippedEntryWouldHave) {
    EXPECT_THAT(said(withEntries(R"({"service": "ClampControl", "watchdogTimeout": 1000})")),
                Not(HasSubstr("the service has no watchdog")));
}

TEST(ConfigurationCheck, NeverShowsAPassword) {
    for (const char* const members :
         {R"("serverBaseUri": "http://user:secret@host")", R"("serverBaseUri": "secret@host")",
          R"("serverBaseUrl": "http://user:secret@host")",
          R"("serverBaseUri": ["http://user:secret@host"])"}) {
        const auto report = checkConfigurationText(withService(members), "c.json");
        EXPECT_THAT(report.findingsText() + report.settingsText(), Not(HasSubstr("secret")));
    }
    const auto report =
        checkConfigurationText(withRegistry(R"({"httpUri": "http://user:secret@host"})"), "c.json");
    EXPECT_THAT(report.findingsText() + report.settingsText(), Not(HasSubstr("secret")));
}

TEST(ConfigurationCheck, EscapesAndCutsTextsFromTheFile) {
    const std::string key = "\\u001B[2J\\u202E" + std::string(5000, 'x');
    const std::string text = said("{\"" + key + "\": 1, \"services\": {\"" + key + "\": 1}}");
    EXPECT_THAT(text, HasSubstr(R"(unknown key "\x1b[2J\u202exxx)"));
    EXPECT_THAT(text, Not(HasSubstr(std::string(200, 'x'))));
}

TEST(ConfigurationCheck, EscapesTheNameOfTheFile) {
    EXPECT_THAT(checkConfigurationText("", "a\nb").findingsText(), StartsWith("a\\nb: error: "));
}

TEST(ConfigurationCheck, KeepsOneHundredFindingsOfASeverityAndCountsTheRest) {
    std::string text = "{";
    for (int number = 0; number < 1000; ++number) {
        text += "\"colour " + std::to_string(number) + "\": 1,\n";
    }
    const auto report =
        checkConfigurationText(text + R"("serviceRegistrySettings": {"mode": "staticOnly"}})", "c");
    const auto warnings =
        std::count_if(report.findings.begin(), report.findings.end(),
                      [](const auto& finding) { return finding.severity == Severity::Warning; });
    EXPECT_EQ(warnings, 100);
    EXPECT_TRUE(report.has(Severity::Error));
    EXPECT_THAT(report.findingsText(), HasSubstr("\nc: 901 more findings are not listed\n"));
}

TEST(ConfigurationCheck, KnowsLineAndColumnInALargeFile) {
    std::string text = "{";
    for (int line = 0; line < 10'000; ++line) {
        text += std::string(static_cast<std::size_t>(line % 100), ' ') + "\n";
    }
    EXPECT_THAT(said(text + "   \"colour\": 1}"), HasSubstr("\nc.json:10001:4: warning: unknown key"));
}

TEST(ConfigurationCheck, OrdersFindingsAsTheyAreInTheFile) {
    const auto report = checkConfigurationText("{\"services\": {\"A\": 1},\n\"b\": 2}", "c");
    EXPECT_TRUE(std::is_sorted(report.findings.begin(), report.findings.end(),
                               [](const auto& one, const auto& other) { return one.line < other.line; }));
    EXPECT_GT(report.findings.size(), 2U);
}

TEST(ConfigurationCheck, PrintsOnlyFindingsThatAreSevereEnough) {
    const auto report =
        checkConfigurationText(R"({"serviceRegistrySettings": {"mode": "staticOnly"}, "b": 1})", "c");
    EXPECT_THAT(report.findingsText(Severity::Error), Not(HasSubstr("warning: ")));
    EXPECT_THAT(report.findingsText(Severity::Error), HasSubstr("error: "));
    EXPECT_THAT(report.findingsText(Severity::Warning), HasSubstr("warning: "));
}

TEST(ConfigurationCheck, WritesNothingToTheLog) {
    csc_logging::CSCLogging::CreateLogger("Test");
    test_support::RecordingAraLog::reset();
    checkConfigurationText("{", "c.json");
    checkConfigurationText(kComplete, "c.json");
    checkConfiguration("/nowhere");
    EXPECT_THAT(test_support::RecordingAraLog::records(), testing::IsEmpty());
}

// --------------------------------------------------------------------------------------- settings

TEST(ConfigurationCheck, ListsWhatAppliesAndWhereItComesFrom) {
    EXPECT_EQ(checkConfigurationText(kComplete, "c.json").settingsText(),
              R"(serviceRegistrySettings.mode = "staticOnly" (line 3, column 13)
serviceRegistrySettings.httpUri = "http://[::1]:80" (default; not used with this mode)
services.ClampControl = connected at "http://127.0.0.1:8080/bus/" (mode "staticOnly")
services.ClampControl.serverBaseUri = "http://127.0.0.1:8080" (line 8, column 24)
services.ClampControl.serverBasePathHTTP = "/bus/" (line 9, column 29)
services.ClampControl.separatorAfterRessource = "-" (line 10, column 34)
serviceRegistrySettings.serviceSettings["ClampControl"].useSeparator = true (line 4, column 69)
serviceRegistrySettings.serviceSettings["ClampControl"].watchdogTimeout = 1000 ms (line 4, column 94)
)");
}

TEST(ConfigurationCheck, ListsTheDefaultsOfAFileThatCannotBeUsed) {
    const auto report = checkConfigurationText("{", "c.json");
    EXPECT_FALSE(report.isUsable);
    EXPECT_EQ(report.settingsText(),
              R"(serviceRegistrySettings.mode = "dynamicOnly" (default)
serviceRegistrySettings.httpUri = "http://[::1]:80" (default)
services.ClampControl = connected where the service registry at "http://[::1]:80" says (mode "dynamicOnly")
services.ClampControl.serverBaseUri = none (default)
services.ClampControl.serverBasePathHTTP = "/" (default)
services.ClampControl.separatorAfterRessource = "/" (default)
serviceRegistrySettings.serviceSettings["ClampControl"].useSeparator = false (default)
services.ClampControl.watchdogTimeout = 0 ms (default)
)");
}

TEST(ConfigurationCheck, SaysWhichValuesDoNotApply) {
    const std::string text =
        checkConfigurationText(
            R"({"serviceRegistrySettings": {"mode": "x", "httpUri": 1}, "services": {"ClampControl": {
"serverBaseUri": 1, "watchdogTimeout": 1.5}}})",
            "c.json")
            .settingsText();
    EXPECT_THAT(text,
                HasSubstr("serviceRegistrySettings.mode = \"dynamicOnly\" (default: the value at line 1, "
                          "column 38 is not the name of a mode and is ignored)\n"));
    EXPECT_THAT(text,
                HasSubstr("serviceRegistrySettings.httpUri = \"http://[::1]:80\" (default: the value at "
                          "line 1, column 54 is not a string and is ignored)\n"));
    EXPECT_THAT(text, HasSubstr("services.ClampControl = never connected (the settings of the service cannot "
                                "be read)\n"));
    EXPECT_THAT(text,
                HasSubstr("services.ClampControl.serverBaseUri = none (the value at line 2, column 18 is "
                          "not a string, so the service is never connected)\n"));
    EXPECT_THAT(text,
                HasSubstr("services.ClampControl.watchdogTimeout = none (the value at line 2, column 40 "
                          "is not an integer of 64 bits, so the service is never connected)\n"));
}

TEST(ConfigurationCheck, ListsTheWatchdogThatAServiceHasWithoutAnEntry) {
    EXPECT_THAT(checkConfigurationText(R"({"services": {"A": {"watchdogTimeout": 99999999999999}}})", "c")
                    .settingsText(),
                HasSubstr("services.A.watchdogTimeout = 31536000000 ms (line 1, column 40)\n"));
}

TEST(ConfigurationCheck, ListsThatAServiceHasNoAddressThatCanBeUsed) {
    EXPECT_THAT(
        checkConfigurationText(withService(""), "c.json").settingsText(),
        HasSubstr("services.ClampControl = never connected (mode \"staticOnly\", and no address that can "
                  "be used)\n"));
}

TEST(ConfigurationCheck, ListsTheServicesOfEntries) {
    EXPECT_THAT(checkConfigurationText(
                    withEntries(R"({"service": "A", "useSeparator": true, "watchdogTimeout": 5})"), "c.json")
                    .settingsText(),
                HasSubstr("serviceRegistrySettings.serviceSettings[\"A\"].watchdogTimeout = 5 ms (line 2, "
                          "column 102)\n"));
}

TEST(ConfigurationCheck, SaysNothingFalseAboutAnEntryBehindAThousandOthers) {
    std::string entries;
    for (int number = 0; number < 1000; ++number) {
        entries += R"({"service": ")" + std::to_string(number) +
                   R"(", "useSeparator": true, "watchdogTimeout": 1},)";
    }
    const auto report = checkConfigurationText(
        withEntries(entries + R"({"service": "ClampControl", "useSeparator": true, "watchdogTimeout": 5})"),
        "c");
    EXPECT_EQ(report.findingsText(),
              "c:2:43: warning: serviceRegistrySettings.serviceSettings: only the first 1000 of 1001 entries "
              "were checked\n");
    EXPECT_THAT(
        report.settingsText(),
        HasSubstr("serviceRegistrySettings.serviceSettings[\"ClampControl\"].watchdogTimeout = 5 ms (an "
                  "entry of \"serviceSettings\")\n"));
}

TEST(ConfigurationCheck, ListsOneHundredServicesAndCountsTheRest) {
    std::string text = R"({"services": {"ClampControl": {})";
    for (int number = 0; number < 2000; ++number) {
        text += ", \"" + std::to_string(number) + "\": {}";
    }
    const auto report = checkConfigurationText(text + "}}", "c.json");
    EXPECT_EQ(report.servicesLeftOut, 1901U);
    EXPECT_THAT(report.settingsText(),
                testing::EndsWith("The settings of 1901 more services are not listed.\n"));
}

TEST(ConfigurationCheck, ChecksTheClientsServiceHoweverManyComeBefore) {
    std::string text = R"({"serviceRegistrySettings": {"mode": "staticOnly"}, "services": {)";
    for (int number = 0; number < 2000; ++number) {
        text += "\"" + std::to_string(number) + "\": {}, ";
    }
    EXPECT_THAT(
        checkConfigurationText(text + R"("ClampControl": {"serverBaseUri": 5}}})", "c").settingsText(),
        HasSubstr("services.ClampControl = never connected"));
}

// --------------------------------------------------------------------------------------- the file

class ConfigurationCheckOfAPath : public testing::Test {
 protected:
    static std::string saidOf(const std::string& path) { return checkConfiguration(path).findingsText(); }

    const TemporaryDirectory directory_;
    const std::string path_ = (directory_.path() / "c.json").string();
};

TEST_F(ConfigurationCheckOfAPath, ReadsTheFile) {
    const std::string path = directory_.write("c.json", "{\"servces\": 1}");
    EXPECT_THAT(saidOf(path), HasSubstr(path + ":1:2: warning: unknown key \"servces\""));
}

TEST_F(ConfigurationCheckOfAPath, SaysThatNoneIsGiven) {
    EXPECT_EQ(saidOf(""), "configuration: error: no configuration file is given, so " + kDefaultsApply +
                              ". Expected: the path of a file.\n");
}

TEST_F(ConfigurationCheckOfAPath, SaysThatItNamesADirectory) {
    EXPECT_EQ(saidOf("/nowhere/"), "/nowhere/: error: the path ends with \"/\" and names a directory, so " +
                                       kDefaultsApply + ". Expected: the path of a file.\n");
}

TEST_F(ConfigurationCheckOfAPath, SaysThatTheFileDoesNotExist) {
    EXPECT_EQ(saidOf(path_), path_ + ": error: the file does not exist, so " + kDefaultsApply +
                                 ". Create it, or correct the path.\n");
}

TEST_F(ConfigurationCheckOfAPath, SaysThatItIsNotThatOfAFile) {
    EXPECT_EQ(saidOf(directory_.path().string()),
              directory_.path().string() + ": error: the file cannot be used: it is not a regular file, so " +
                  kDefaultsApply + ". Expected: a regular file of at most 1048576 bytes.\n");
}

TEST_F(ConfigurationCheckOfAPath, DoesNotWaitForANamedPipe) {
    ASSERT_EQ(::mkfifo(path_.c_str(), 0600), 0);
    EXPECT_THAT(saidOf(path_), HasSubstr("it is not a regular file"));
}

TEST_F(ConfigurationCheckOfAPath, SaysThatTheFileMayNotBeRead) {
    directory_.write("c.json", "{}");
    ASSERT_EQ(::chmod(path_.c_str(), 0), 0);
    const auto result = test_support::runInChild([this] {
        constexpr uid_t nobody = 65534;
        // Root may read everything.
        if (::geteuid() == 0 && ::setuid(nobody) != 0) {
            std::exit(1);
        }
        std::fputs(saidOf(path_).c_str(), stdout);
        std::printf("%u", ::geteuid());
    });
    const std::string user = result.output.substr(result.output.rfind('\n') + 1);
    EXPECT_EQ(result.output, path_ + ": error: the file cannot be read: Permission denied, so " +
                                 kDefaultsApply + ". User " + user +
                                 " needs the right to read it, and to search each directory of its path.\n" +
                                 user);
}

TEST_F(ConfigurationCheckOfAPath, SaysWhyItCannotBeFollowed) {
    std::filesystem::create_symlink(path_, path_);
    EXPECT_EQ(saidOf(path_), path_ +
                                 ": error: the file cannot be read: Too many levels of symbolic links, so " +
                                 kDefaultsApply + ". Expected: a file that can be read.\n");
}

TEST_F(ConfigurationCheckOfAPath, SaysThatALackOfDescriptorsMayPass) {
    if (test_support::kSanitizerNeedsDescriptors) {
        GTEST_SKIP() << "the sanitizer needs descriptors";
    }
    directory_.write("c.json", "{}");
    std::string said;
    {
        const test_support::NoDescriptors none;
        said = saidOf(path_);
    }
    EXPECT_EQ(said, path_ +
                        ": error: the file cannot be read: Too many open files. This may pass: the library "
                        "tries again until it can read it.\n");
}

TEST_F(ConfigurationCheckOfAPath, SaysThatTheFileIsTooLarge) {
    EXPECT_THAT(saidOf(directory_.write("c.json", std::string(1'048'577, ' '))),
                HasSubstr("the file cannot be used: it is larger than 1048576 bytes, so " + kDefaultsApply));
}

}  // namespace
