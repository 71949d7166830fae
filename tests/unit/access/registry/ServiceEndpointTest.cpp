#include <gtest/gtest.h>
#include <zeb/ZebException.h>

#include <string>

#include "registry/ServiceEndpoint.h"

namespace {

TEST(ServiceEndpoint, BringsABasePathIntoOneForm) {
    EXPECT_EQ(zeb::ServiceEndpoint::of("http://127.0.0.1:1", "", "origin").basePath, "/");
    EXPECT_EQ(zeb::ServiceEndpoint::of("http://127.0.0.1:1", "bus", "origin").basePath, "/bus/");
    EXPECT_EQ(zeb::ServiceEndpoint::of("http://127.0.0.1:1", "/bus/", "origin").basePath, "/bus/");
}

TEST(ServiceEndpoint, DropsTheSlashAfterABaseUri) {
    EXPECT_EQ(zeb::ServiceEndpoint::of("http://127.0.0.1:8080/", "/", "origin").serverBaseUri,
              "http://127.0.0.1:8080");
}

TEST(ServiceEndpoint, PutsTheWebSocketAtTheBasePathWithTheServicesName) {
    EXPECT_EQ(zeb::ServiceEndpoint::of("http://[::1]:8080", "/bus", "origin").websocketUri("Clamp Control"),
              "ws://[::1]:8080/bus/Clamp%20Control");
}

TEST(ServiceEndpoint, KnowsWhetherItsConnectionUsesTls) {
    EXPECT_TRUE(zeb::ServiceEndpoint::of("HTTPS://server", "/", "origin").isSecure());
    EXPECT_FALSE(zeb::ServiceEndpoint::of("http://https", "/", "origin").isSecure());
}

TEST(ServiceEndpoint, LeavesAnEncodedSegmentAsItIsAndEncodesOthers) {
    EXPECT_EQ(zeb::ServiceEndpoint::of("http://server", "/a%20b/c:1,d/\xC3\xA4<", "origin").basePath,
              "/a%20b/c:1,d/%C3%A4%3C/");
}

TEST(ServiceEndpoint, TakesBaseUriAndBasePathFromOneAddress) {
    const auto sut = zeb::ServiceEndpoint::ofAddress("https://[::1]:8080/bus@home/a", "origin");
    EXPECT_EQ(sut.serverBaseUri, "https://[::1]:8080");
    EXPECT_EQ(sut.basePath, "/bus@home/a/");
    EXPECT_EQ(zeb::ServiceEndpoint::ofAddress("http://server", "origin").basePath, "/");
}

std::string refusal(const std::string& address) {
    try {
        zeb::ServiceEndpoint::ofAddress(address, "origin");
    } catch (const zeb::ZebException& exception) {
        return exception.what();
    }
    return "none";
}

TEST(ServiceEndpoint, RefusesWhatIsNoBaseUri) {
    using namespace std::string_literals;
    for (const std::string& uri : {""s,
                                   "/"s,
                                   "127.0.0.1:80"s,
                                   "ftp://host"s,
                                   "http://"s,
                                   "http:///"s,
                                   "http://host/path"s,
                                   "http://host:port"s,
                                   "http://host:"s,
                                   "http://host:0"s,
                                   "http://host:65536"s,
                                   "http://host:4294967376"s,
                                   "http://host:-1"s,
                                   "http://host:80:80"s,
                                   "http://[::1"s,
                                   "http://[::g]:1"s,
                                   "http://[::1]80"s,
                                   "http://::1"s,
                                   "http://[::1%25]"s,
                                   "http://user@host"s,
                                   "http://user:pw@host"s,
                                   "http://@host"s,
                                   "http://host?a"s,
                                   "http://host#a"s,
                                   "http://host/?a"s,
                                   "http:\\\\host"s,
                                   "http://ho st"s,
                                   " http://host"s,
                                   "http://host\r\nX: y"s,
                                   "http://host\0.example"s,
                                   "http://host\t"s,
                                   "http://h\xC3\xB6st"s,
                                   "http://h%41st"s,
                                   "http://.host"s,
                                   "http://host..a"s,
                                   "http://host."s,
                                   "http://1.2.3"s,
                                   "http://1.2.3.256"s,
                                   "http://0x7f000001"s,
                                   "http://2130706433"s,
                                   "http://host//"s,
                                   "http://"s + std::string(300, 'a')}) {
        EXPECT_THROW(zeb::ServiceEndpoint::of(uri, "/", "origin"), zeb::ZebException) << uri;
    }
}

TEST(ServiceEndpoint, RefusesWhatIsNoBasePath) {
    using namespace std::string_literals;
    for (const std::string& path : {"/bus\r\nHost: other"s,
                                    "/bus\n"s,
                                    "/b\0s"s,
                                    "/b us"s,
                                    "/bus\t"s,
                                    "/bus\x7F"s,
                                    "/bus?a=b"s,
                                    "/bus#a"s,
                                    "/a\\b"s,
                                    "/."s,
                                    "/../bus"s,
                                    "/bus/.."s,
                                    "/%2e%2E/bus"s,
                                    "/%2e"s,
                                    "/.%2e"s,
                                    "/a%2Fb"s,
                                    "/a%5cb"s,
                                    "/a%0d%0ab"s,
                                    "/a%00b"s,
                                    "/a%7Fb"s,
                                    "/%"s,
                                    "/a%4"s,
                                    "/a%zz"s,
                                    "/a%+1"s,
                                    "//bus"s,
                                    "/bus//"s,
                                    "//"s,
                                    std::string(2000, 'a')}) {
        EXPECT_THROW(zeb::ServiceEndpoint::of("http://host", path, "origin"), zeb::ZebException) << path;
    }
}

TEST(ServiceEndpoint, SaysWhatIsWrongWithAnAddress) {
    EXPECT_EQ(refusal("http://host:99999"),
              "ZebException: origin \"http://host:99999\" is not the base URI of a server: its port is "
              "not a number from 1 to 65535; expected http://host:port or https://host:port");
    EXPECT_EQ(refusal("http://host/a/../b"),
              "ZebException: origin \"/a/../b\" is not a base path: it contains a segment \".\" or "
              "\"..\"");
}

TEST(ServiceEndpoint, NeverShowsAPasswordOrAQuery) {
    for (const char* address : {"http://user:secret@host", "http://user:sec/secret@host/",
                                "http://user:sec?secret@host", "http://user:secret?@host",
                                "secret:secret@host", "http://host/?key=secret", "http://host/a@b?secret",
                                "http://host/#secret", "http:/user:secret@host", "http:\\\\user:secret@host",
                                "http://secret@a@host", "http://host/?a@secret", "http://u:sec#secret@h/"}) {
        EXPECT_EQ(refusal(address).find("sec"), std::string::npos) << refusal(address);
        EXPECT_NE(refusal(address), "none") << address;
    }
}

TEST(ServiceEndpoint, EscapesAndCutsWhatItShows) {
    const std::string text = refusal("http://host\x1B[2J\n\"" + std::string(5000, 'x'));
    EXPECT_NE(text.find("\"http://host\\x1B[2J\\x0A\\x22xxx"), std::string::npos) << text;
    EXPECT_LT(text.size(), 300U);
}

}  // namespace
