// The bus over TLS: what a certificate must be like, and what is reported otherwise. Every test creates its
// own certificates and trusts only its own authority. Numbers are those of the promises in
// docs/platform-contract.md.

#include <Certificates.h>
#include <OpenToSigpipe.h>
#include <PlatformFixture.h>
#include <TemporaryDirectory.h>
#include <TestBuild.h>
#include <TrustedAuthority.h>
#include <openssl/ssl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <zebutil/PocoHttpSessionFactory.h>
#include <zebutil/TlsClientContext.h>
#include <zebutil/TlsContextQuestion.h>

#include <boost/asio/buffer.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/write.hpp>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using test_support::Certificate;
using test_support::CertificationAuthority;
using test_support::kLimit;
using test_support::Lamp;
using test_support::LampDescriptor;

class TlsContract : public test_support::PlatformFixture {
 protected:
    // Without a certificate there is no TLS.
    void serve(const std::optional<Certificate>& certificate, std::uint16_t port = 0) {
        server.reset();
        zebbussim::BusSimulator::Options options;
        options.port = port;
        if (certificate) {
            options.tlsCertificateFile = certificate->certificateFile;
            options.tlsKeyFile = certificate->keyFile;
        }
        server = std::make_unique<zebbussim::BusSimulator>(options);
        server->loadText(R"({"services":{"Lighting":{"lamps":[{"id":"1","name":"left","level":10}]}}})");
        server->start();
        configuration->moveTo(server->baseUri());
    }

    void begin() {
        createRegistry();
        listen();
    }

    // The result of a request: the id of the element, or the reason for the failure.
    struct Outcome {
        std::string id;
        std::string failure;
    };
    Outcome findFirst() { return findFirst(createAccess()); }

    std::shared_ptr<zeb::ITpAccess> createAccess() const {
        return zeb::HttpAccessFactory(std::make_shared<zebutil::PocoHttpSessionFactory>())
            .createAccess({"Lighting", configuration->known.serverBaseUri, "/", ""});
    }

    Outcome findFirst(const std::shared_ptr<zeb::ITpAccess>& access) {
        test_support::Received<Outcome> outcomes;
        zeb::ZebAccessor accessor(access, httpExecutor, zebExecutor, loggers->createLogger("accessor"));
        accessor.findFirst<Lamp>(
            LampDescriptor(),
            [&](const std::shared_ptr<const Lamp>& lamp, const auto&) {
                outcomes.push({lamp ? lamp->getId().getValue() : "none", ""});
            },
            [&](const std::shared_ptr<const zeb::ZebResponse>& response) {
                const auto exception = response->getHttpException();
                outcomes.push({"", exception ? exception->what() : "no reason"});
            });
        return outcomes.next().value_or(Outcome{"", "no handler was called"});
    }

    const test_support::TemporaryDirectory directory;
    const CertificationAuthority authority{directory.path(), "authority"};
    const test_support::TrustedAuthority trusted{authority.certificateFile()};
    std::unique_ptr<zebbussim::BusSimulator> server;
};

// P11
TEST_F(TlsContract, ConnectsToAServerWithAGoodCertificate) {
    serve(authority.issue("server"));
    begin();
    EXPECT_EQ(states.next(), "connected");
}

// P21
TEST_F(TlsContract, FindsOverHttps) {
    serve(authority.issue("server"));
    EXPECT_EQ(findFirst().id, "1");
}

// P26
TEST_F(TlsContract, SubscribesOverWss) {
    serve(authority.issue("server"));
    const auto subscription = subscribe(connect());
    EXPECT_EQ(levels.next(), 10);
    server->set("/Lighting/lamps/1", R"({"level":11})");
    EXPECT_EQ(levels.next(), 11);
}

// P26
TEST_F(TlsContract, TakesMessagesOfAnySizeOverWss) {
    serve(authority.issue("server"));
    server->set("/Lighting/lamps/1", R"({"text":")" + std::string(900'000, 'x') + "\"}");
    const auto subscription = subscribe(connect());
    EXPECT_EQ(levels.next(), 10);
}

// P17
TEST_F(TlsContract, FindsServicesInARegistryOverTls) {
    serve(authority.issue("server"));
    zeb::ZebServiceRegistry::Settings settings;
    settings.mode = Mode::DynamicOnly;
    settings.httpUri = server->baseUri();
    registry = std::make_shared<zeb::ZebServiceRegistry>(
        websockets, configuration, loggers,
        std::make_shared<zeb::HttpAccessFactory>(std::make_shared<zebutil::PocoHttpSessionFactory>()),
        zebExecutor, httpExecutor, settings, serviceSettings);
    listen();
    ASSERT_EQ(states.next(), "connected");
    EXPECT_TRUE(log->contains("service \"Lighting\" connected at https://"));
}

/// A registry that is reached by https, and names an address that is not.
class DowngradeContract : public TlsContract {
 protected:
    void connectAndTellPlainAddress() {
        serve(authority.issue("server"));
        configuration->isKnown = !plainConfiguration.empty();
        configuration->moveTo(plainConfiguration);
        zeb::ZebServiceRegistry::Settings settings;
        settings.mode = Mode::DynamicOnly;
        settings.httpUri = server->baseUri();
        registry = std::make_shared<zeb::ZebServiceRegistry>(
            websockets, configuration, loggers,
            std::make_shared<zeb::HttpAccessFactory>(std::make_shared<zebutil::PocoHttpSessionFactory>()),
            zebExecutor, httpExecutor, settings, serviceSettings);
        listen();
        ASSERT_EQ(states.next(), "connected");
        server->sendText(
            "/serviceregistry/services",
            R"({"action":"subscription","subscriptionId":"1","seq":1,"data":[{"name":"Lighting",)"
            R"("serverBaseUri":")" +
                bus.baseUri() + R"(","serverBasePath":"/"}]})");
    }

    std::string plainConfiguration;  ///< what the configuration says of the service; empty: nothing
};

// P14
TEST_F(DowngradeContract, IsRefusedWithItsReason) {
    connectAndTellPlainAddress();
    EXPECT_EQ(states.next(), "error");
    EXPECT_TRUE(log->contains("the service registry is reached by https and names " + bus.baseUri()));
    EXPECT_EQ(states.next(), "disconnected");
    EXPECT_TRUE(log->contains("service \"Lighting\" disconnected: its new address is refused: "));
    drainExecutor();
    EXPECT_EQ(bus.handshakeCount("Lighting"), 0U);
}

// P14. A service that is configured without an address has this one.
TEST_F(DowngradeContract, IsRefusedWithItsReasonWhenTheConfigurationOfTheServiceNamesNoServer) {
    plainConfiguration = "/";
    connectAndTellPlainAddress();
    EXPECT_EQ(states.next(), "error");
    EXPECT_TRUE(log->contains("the service registry is reached by https and names " + bus.baseUri()));
}

// P17
TEST_F(DowngradeContract, IsAllowedByAConfigurationThatNamesAnHttpAddressForTheService) {
    plainConfiguration = "http://127.0.0.1:1";
    connectAndTellPlainAddress();
    EXPECT_EQ(states.next(), "disconnected");
    EXPECT_EQ(states.next(), "connected");
    EXPECT_TRUE(bus.waitForWebSockets("Lighting", 1, kLimit));  // it counts a little later than the client
    EXPECT_EQ(bus.handshakeCount("Lighting"), 1U);
}

// P11
TEST_F(TlsContract, KnowsAServerByItsNameToo) {
    serve(authority.issue("server", "DNS:localhost"));
    configuration->known.serverBaseUri = "https://localhost:" + std::to_string(server->port());
    EXPECT_EQ(findFirst().id, "1");
    begin();
    EXPECT_EQ(states.next(), "connected");
}

// P12
TEST_F(TlsContract, TellsALossAndConnectsAgain) {
    serve(authority.issue("server"));
    connect();
    server->dropConnections("Lighting");
    EXPECT_EQ(states.next(), "disconnected");
    EXPECT_EQ(states.next(), "connected");
}

// P11
TEST_F(TlsContract, HearsTheCloseCodeOfTheServer) {
    serve(authority.issue("server"));
    connect();
    server->closeConnections("Lighting", 1011);
    EXPECT_EQ(states.next(), "disconnected");
    EXPECT_TRUE(log->contains("closed by the server with code 1011"));
}

// ---------------------------------------------------------------------------------------- bad certificates

struct BadCertificate {
    std::string name;
    Certificate (*make)(const std::filesystem::path& directory, const CertificationAuthority& authority);
    std::string reason;
    std::string host = "127.0.0.1";
};

void PrintTo(const BadCertificate& certificate, std::ostream* stream) {
    *stream << certificate.name;
}

class BadCertificateContract : public TlsContract, public testing::WithParamInterface<BadCertificate> {
 protected:
    BadCertificateContract() {
        serve(GetParam().make(directory.path(), authority));
        configuration->known.serverBaseUri =
            "https://" + GetParam().host + ":" + std::to_string(server->port());
        refusal = "the certificate of \"" + GetParam().host + "\" was refused: " + GetParam().reason;
    }

    // Returns after three attempts to connect.
    void beginAndRetry() {
        begin();
        ASSERT_TRUE(log->waitFor(refusal, kLimit, 3));
        drainExecutor();
    }

    std::string refusal;
};

// P14
TEST_P(BadCertificateContract, IsToldToTheListenerOnceAndIsNoConnection) {
    beginAndRetry();
    EXPECT_EQ(states.next(), "error");
    EXPECT_EQ(states.size(), 0U);
}

// P14
TEST_P(BadCertificateContract, IsLoggedOnceWithHostAndReason) {
    beginAndRetry();
    EXPECT_EQ(log->count("error ServiceRegistry: service \"Lighting\": not reachable at " +
                         configuration->known.serverBaseUri + ": TLS: " + refusal),
              1U);
    EXPECT_EQ(log->count("error "), 1U);
    EXPECT_EQ(log->count("warning "), 0U);
}

// P19
TEST_P(BadCertificateContract, EndsAFindFirstWithAnErrorThatNamesHostAndReason) {
    EXPECT_NE(findFirst().failure.find(refusal), std::string::npos) << findFirst().failure;
}

// P12
TEST_P(BadCertificateContract, IsForgottenOnceTheServerHasAGoodOne) {
    beginAndRetry();
    EXPECT_EQ(states.next(), "error");
    serve(authority.issue("better"), server->port());
    EXPECT_EQ(states.next(), "connected");
}

INSTANTIATE_TEST_SUITE_P(
    Certificates, BadCertificateContract,
    testing::Values(
        BadCertificate{"OfAnotherAddress",
                       [](const auto&, const auto& authority) {
                           return authority.issue("another", "IP:127.0.0.2,DNS:localhost");
                       },
                       "IP address mismatch"},
        BadCertificate{"OfAnotherName",
                       [](const auto&, const auto& authority) {
                           return authority.issue("another", "IP:127.0.0.1,DNS:elsewhere.example");
                       },
                       "hostname mismatch", "localhost"},
        BadCertificate{"WithACommonNameOnly",
                       [](const auto&, const auto& authority) { return authority.issue("localhost", ""); },
                       "hostname mismatch", "localhost"},
        BadCertificate{"Expired",
                       [](const auto&, const auto& authority) {
                           return authority.issue("expired", CertificationAuthority::kThisMachine,
                                                  CertificationAuthority::Validity::Past);
                       },
                       "certificate has expired"},
        BadCertificate{
            "OfThisAddressAsAName",
            [](const auto&, const auto& authority) { return authority.issue("name", "DNS:127.0.0.1"); },
            "IP address mismatch"},
        BadCertificate{"NotYetValid",
                       [](const auto&, const auto& authority) {
                           return authority.issue("future", CertificationAuthority::kThisMachine,
                                                  CertificationAuthority::Validity::Future);
                       },
                       "certificate is not yet valid"},
        BadCertificate{"ForClients",
                       [](const auto&, const auto& authority) { return authority.issueForClients("client"); },
                       "unsuitable certificate purpose"},
        BadCertificate{"OfAServerThatIsNoAuthority",
                       [](const auto&, const auto& authority) { return authority.issueByAServer("issued"); },
                       "invalid CA certificate"},
        BadCertificate{"SelfSigned",
                       [](const auto& directory, const auto&) {
                           return CertificationAuthority::selfSigned(directory, "self");
                       },
                       "self-signed certificate"},
        BadCertificate{"OfAnUnknownAuthority",
                       [](const auto& directory, const auto&) {
                           return CertificationAuthority(directory, "unknown").issue("server");
                       },
                       "unable to get local issuer certificate"}),
    [](const auto& instance) { return instance.param.name; });

// ---------------------------------------------------------------------------------------- bad servers

// Supports no version of TLS above 1.1.
class OldServer {
 public:
    explicit OldServer(const Certificate& certificate) {
        context_.use_certificate_chain_file(certificate.certificateFile);
        context_.use_private_key_file(certificate.keyFile, boost::asio::ssl::context::pem);
        SSL_CTX_set_min_proto_version(context_.native_handle(), TLS1_1_VERSION);
        SSL_CTX_set_max_proto_version(context_.native_handle(), TLS1_1_VERSION);
        SSL_CTX_set_cipher_list(context_.native_handle(), "ALL:@SECLEVEL=0");
        accept();
        thread_ = std::thread([this] { ioContext_.run(); });
    }
    ~OldServer() {
        ioContext_.stop();
        thread_.join();
    }
    OldServer(const OldServer&) = delete;
    OldServer& operator=(const OldServer&) = delete;

    std::uint16_t port() const { return acceptor_.local_endpoint().port(); }

 private:
    using Tcp = boost::asio::ip::tcp;
    using Stream = boost::asio::ssl::stream<Tcp::socket>;

    void accept() {
        acceptor_.async_accept([this](const boost::system::error_code& error, Tcp::socket socket) {
            if (!error) {
                const auto stream = std::make_shared<Stream>(std::move(socket), context_);
                stream->async_handshake(Stream::server, [stream](const auto&) {});
                accept();
            }
        });
    }

    boost::asio::ssl::context context_{boost::asio::ssl::context::tls_server};
    boost::asio::io_context ioContext_;
    Tcp::acceptor acceptor_{ioContext_, Tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0)};
    std::thread thread_;
};

class OldTlsContract : public TlsContract {
 protected:
    OldTlsContract() {
        configuration->known.serverBaseUri = "https://127.0.0.1:" + std::to_string(oldServer_.port());
    }

 private:
    OldServer oldServer_{authority.issue("old")};
};

// P11
TEST_F(OldTlsContract, IsRefusedByTheConnection) {
    begin();
    EXPECT_TRUE(log->waitFor("TLS handshake: tlsv1 alert protocol version"));
    EXPECT_EQ(states.size(), 0U);
}

// P19
TEST_F(OldTlsContract, IsRefusedByRequests) {
    EXPECT_NE(findFirst().failure.find("protocol version"), std::string::npos) << findFirst().failure;
}

// Begins a record of 16 KiB and sends one byte of it every 100 ms.
class SlowServer {
 public:
    SlowServer() {
        thread_ = std::thread([this] {
            Tcp::socket socket = acceptor_.accept();
            boost::system::error_code error;
            boost::asio::write(socket, boost::asio::buffer("\x16\x03\x03\x40", 4), error);
            while (!error && ended_.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
                boost::asio::write(socket, boost::asio::buffer("\0", 1), error);
            }
        });
    }
    ~SlowServer() {
        end_.set_value();
        thread_.join();
    }
    SlowServer(const SlowServer&) = delete;
    SlowServer& operator=(const SlowServer&) = delete;

    std::uint16_t port() const { return acceptor_.local_endpoint().port(); }

 private:
    using Tcp = boost::asio::ip::tcp;

    boost::asio::io_context ioContext_;
    Tcp::acceptor acceptor_{ioContext_, Tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0)};
    std::promise<void> end_;
    std::future<void> ended_ = end_.get_future();
    std::thread thread_;
};

// P20
TEST_F(TlsContract, EndsAFindFirstInTimeWhenTheHandshakeTricklesIn) {
    const SlowServer slowServer;
    configuration->known.serverBaseUri = "https://127.0.0.1:" + std::to_string(slowServer.port());
    const auto begun = std::chrono::steady_clock::now();
    EXPECT_NE(findFirst().failure.find("TLS handshake"), std::string::npos);
    EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(5));
}

// P9
TEST_F(TlsContract, SaysThatAPlainServerDoesNotSpeakTls) {
    configuration->known.serverBaseUri = "https://127.0.0.1:" + std::to_string(bus.port());
    begin();
    EXPECT_TRUE(log->waitFor("TLS handshake: the server does not speak TLS"));
}

// P9
TEST_F(TlsContract, TriesAPlainServerAgainUntilItSpeaksTls) {
    serve(std::nullopt);
    const std::uint16_t port = server->port();
    configuration->known.serverBaseUri = "https://127.0.0.1:" + std::to_string(port);
    begin();
    ASSERT_TRUE(log->waitFor("the server does not speak TLS", kLimit, 2));
    serve(authority.issue("server"), port);
    EXPECT_EQ(states.next(), "connected");
}

// P19
TEST_F(TlsContract, EndsAFindFirstAtAPlainServerWithAnError) {
    configuration->known.serverBaseUri = "https://127.0.0.1:" + std::to_string(bus.port());
    EXPECT_NE(findFirst().failure.find("does not speak TLS"), std::string::npos) << findFirst().failure;
}

// P9
TEST_F(TlsContract, SaysThatAServerWhichHangsUpMayExpectTls) {
    serve(authority.issue("server"));
    configuration->known.serverBaseUri = "http://127.0.0.1:" + std::to_string(server->port());
    begin();
    EXPECT_TRUE(log->waitFor("closed the connection without an answer; it may expect TLS (https)"));
}

// P9
TEST_F(TlsContract, TriesATlsServerAgainUntilItSpeaksPlainly) {
    serve(authority.issue("server"));
    const std::uint16_t port = server->port();
    configuration->known.serverBaseUri = "http://127.0.0.1:" + std::to_string(port);
    begin();
    ASSERT_TRUE(log->waitFor("it may expect TLS (https)", kLimit, 2));
    serve(std::nullopt, port);
    EXPECT_EQ(states.next(), "connected");
}

// ---------------------------------------------------------------------------------------- the name

// A host that cannot be verified must not be taken for "any host".
TEST(TlsHost, IsRefusedIfNoCertificateCanBeValidForIt) {
    using namespace std::string_literals;
    for (const std::string& host : {""s, "localhost\0.evil.example"s, "\0"s, "local host"s, "localhost\n"s,
                                    ".localhost"s, "*.example"s, std::string(1, '\x7F')}) {
        EXPECT_THROW(zebutil::TlsClientContext(host, nullptr), std::invalid_argument) << host;
    }
}

// ---------------------------------------------------------------------------------------- files

class TlsFilesContract : public TlsContract {
 protected:
    TlsFilesContract() { serve(authority.issue("server")); }

    void TearDown() override {
        for (const std::string& variable : set_) {
            ::unsetenv(variable.c_str());
        }
        TlsContract::TearDown();
    }

    void setVariable(const std::string& name, const std::string& value) {
        ::setenv(name.c_str(), value.c_str(), 1);
        set_.push_back(name);
    }

    static zebutil::TlsContextAnswer contextOf(const std::string& service) {
        zebutil::TlsContextQuestion::readEnvironment();
        test_support::Received<zebutil::TlsContextAnswer> answers;
        const zebutil::TlsContextQuestion question(
            service, [&answers](const zebutil::TlsContextAnswer& answer) { answers.push(answer); });
        return answers.next().value_or(zebutil::TlsContextAnswer{nullptr, "no answer"});
    }

    const CertificationAuthority other{directory.path(), "other"};
    const std::filesystem::path store = directory.path() / "store.crt";

 private:
    std::vector<std::string> set_;
};

TEST_F(TlsFilesContract, APinnedAuthorityForbidsTheRegistryToNameAnHttpAddress) {
    setVariable("ZEB_TLS_AUTHORITY_LIGHTING", authority.certificateFile());
    zebutil::TlsContextQuestion::readEnvironment();
    zeb::ZebServiceRegistry::Settings settings;
    settings.mode = Mode::DynamicOnly;
    settings.httpUri = bus.baseUri();
    configuration->isKnown = false;
    registry = std::make_shared<zeb::ZebServiceRegistry>(
        websockets, configuration, loggers,
        std::make_shared<zeb::HttpAccessFactory>(std::make_shared<zebutil::PocoHttpSessionFactory>()),
        zebExecutor, httpExecutor, settings, serviceSettings);
    listen();
    EXPECT_EQ(states.next(), "error");
    EXPECT_TRUE(
        log->contains("the service has an authority of its own for https, and the service registry names " +
                      bus.baseUri()));
}

TEST_F(TlsFilesContract, ATrustStoreThatComesLateIsFoundByTheNextRequest) {
    setVariable("SSL_CERT_FILE", store);
    const auto access = createAccess();
    EXPECT_NE(findFirst(access).failure.find("SSL_CERT_FILE: \"" + store.string() + "\": No such file"),
              std::string::npos);
    std::filesystem::copy(authority.certificateFile(), store);
    EXPECT_EQ(findFirst(access).id, "1");
}

TEST_F(TlsFilesContract, ATrustStoreThatGoesAwayForAWhileDoesNoLastingHarm) {
    setVariable("SSL_CERT_FILE", store);
    std::filesystem::copy(authority.certificateFile(), store);
    EXPECT_EQ(findFirst().id, "1");
    std::filesystem::remove(store);
    EXPECT_NE(findFirst().failure.find("No such file"), std::string::npos);
    std::filesystem::copy(authority.certificateFile(), store);
    EXPECT_EQ(findFirst().id, "1");
}

// P12
TEST_F(TlsFilesContract, ATrustStoreThatComesLateIsFoundByTheConnection) {
    setVariable("SSL_CERT_FILE", store);
    begin();
    ASSERT_TRUE(log->waitFor("TLS: SSL_CERT_FILE: \"" + store.string() + "\": No such file"));
    std::filesystem::copy(authority.certificateFile(), store);
    EXPECT_EQ(states.next(), "connected");
}

TEST_F(TlsFilesContract, ATrustStoreThatChangesIsReadAnew) {
    setVariable("SSL_CERT_FILE", store);
    std::filesystem::copy(other.certificateFile(), store);
    EXPECT_NE(findFirst().failure.find("unable to get local issuer certificate"), std::string::npos);
    std::filesystem::remove(store);
    std::filesystem::copy(authority.certificateFile(), store);
    EXPECT_EQ(findFirst().id, "1");
}

TEST_F(TlsFilesContract, AContextIsSharedUntilAFileChanges) {
    setVariable("SSL_CERT_FILE", store);
    std::filesystem::copy(authority.certificateFile(), store);
    const auto first = contextOf("Lighting");
    EXPECT_EQ(contextOf("Heating").context, first.context);
    std::filesystem::remove(store);
    std::filesystem::copy(other.certificateFile(), store);
    EXPECT_NE(contextOf("Lighting").context, first.context);
}

TEST_F(TlsFilesContract, ATrustStoreThatCannotBeOpenedIsReadLater) {
    if (test_support::kSanitizerNeedsDescriptors) {
        GTEST_SKIP() << "the sanitizer needs descriptors";
    }
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    const rlimit none{0, limit.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
    const std::string failure = contextOf("Lighting").failure;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    EXPECT_NE(failure.find("Too many open files"), std::string::npos) << failure;
    EXPECT_EQ(contextOf("Lighting").failure, "");
}

struct BadFile {
    std::string name;
    void (*make)(const std::filesystem::path& file);
    std::string reason;
};

void PrintTo(const BadFile& file, std::ostream* stream) {
    *stream << file.name;
}

class BadFileContract : public TlsFilesContract, public testing::WithParamInterface<BadFile> {};

INSTANTIATE_TEST_SUITE_P(
    Files, BadFileContract,
    testing::Values(
        BadFile{"APipe", [](const auto& file) { ::mkfifo(file.c_str(), S_IRUSR | S_IWUSR); },
                "it is not a regular file"},
        BadFile{"ADirectory", [](const auto& file) { std::filesystem::create_directory(file); },
                "it is not a regular file"},
        BadFile{"ADevice", [](const auto& file) { std::filesystem::create_symlink("/dev/zero", file); },
                "it is not a regular file"},
        BadFile{"ALargeFile",
                [](const auto& file) {
                    std::ofstream{file};
                    std::filesystem::resize_file(file, std::uintmax_t{1} << 40U);
                },
                "it is larger than"},
        BadFile{"AnEmptyFile", [](const auto& file) { std::ofstream{file}; }, "it contains no certificate"},
        BadFile{"ADamagedFile",
                [](const auto& file) {
                    std::ofstream(file) << "-----BEGIN CERTIFICATE-----\nAAAA\n"
                                           "-----END CERTIFICATE-----\n";
                },
                "certificate 1 in it is damaged"}),
    [](const auto& instance) { return instance.param.name; });

TEST_P(BadFileContract, AsATrustStoreRefusesTheConnectionWithItsName) {
    GetParam().make(store);
    setVariable("SSL_CERT_FILE", store);
    EXPECT_NE(findFirst().failure.find("SSL_CERT_FILE: \"" + store.string() + "\": " + GetParam().reason),
              std::string::npos)
        << findFirst().failure;
}

TEST_P(BadFileContract, AsAPinnedAuthorityRefusesTheConnectionWithItsName) {
    GetParam().make(store);
    setVariable("ZEB_TLS_AUTHORITY_LIGHTING", store);
    EXPECT_NE(findFirst().failure.find("ZEB_TLS_AUTHORITY_LIGHTING: \"" + store.string() +
                                       "\": " + GetParam().reason),
              std::string::npos)
        << findFirst().failure;
}

TEST_P(BadFileContract, AsAClientCertificateRefusesTheConnectionWithItsName) {
    GetParam().make(store);
    setVariable("ZEB_TLS_CLIENT_CERTIFICATE", store);
    setVariable("ZEB_TLS_CLIENT_KEY", authority.issue("client").keyFile);
    EXPECT_NE(findFirst().failure.find("ZEB_TLS_CLIENT_CERTIFICATE: \"" + store.string() +
                                       "\": " + GetParam().reason),
              std::string::npos)
        << findFirst().failure;
}

TEST_F(TlsFilesContract, MoreThanAThousandCertificatesRefuseTheConnection) {
    std::ofstream file(store);
    for (int certificate = 0; certificate < 1001; ++certificate) {
        file << std::ifstream(authority.certificateFile()).rdbuf();
    }
    file.close();
    setVariable("SSL_CERT_FILE", store);
    const std::string failure = findFirst().failure;
    EXPECT_NE(
        failure.find("SSL_CERT_FILE: \"" + store.string() + "\": it contains more than 1000 certificates"),
        std::string::npos)
        << failure;
}

TEST_F(TlsFilesContract, ADamagedFileInANamedDirectoryRefusesTheConnectionWithItsName) {
    const auto file = directory.path() / "12345678.0";
    std::ofstream(file) << "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n";
    setVariable("SSL_CERT_DIR", directory.path());
    const std::string failure = findFirst().failure;
    EXPECT_NE(failure.find("SSL_CERT_DIR: \"" + file.string() + "\": certificate 1 in it is damaged"),
              std::string::npos)
        << failure;
}

TEST_F(TlsFilesContract, ALinkToNothingInANamedDirectoryRefusesTheConnectionWithItsName) {
    const auto file = directory.path() / "12345678.0";
    std::filesystem::create_symlink(store, file);
    setVariable("SSL_CERT_DIR", directory.path());
    const std::string failure = findFirst().failure;
    EXPECT_NE(failure.find("SSL_CERT_DIR: \"" + file.string() + "\": No such file"), std::string::npos)
        << failure;
}

TEST_F(TlsFilesContract, ADirectoryCanBeNamedForTheAuthorities) {
    setVariable("SSL_CERT_FILE", other.certificateFile());
    std::filesystem::copy(authority.certificateFile(), directory.path() / "12345678.0");
    setVariable("SSL_CERT_DIR", directory.path());
    EXPECT_EQ(findFirst().id, "1");
}

// ---------------------------------------------------------------------------------------- pinned authorities

TEST_F(TlsFilesContract, APinnedAuthorityReplacesTheTrustStore) {
    setVariable("SSL_CERT_FILE", other.certificateFile());
    setVariable("ZEB_TLS_AUTHORITY_LIGHTING", authority.certificateFile());
    EXPECT_EQ(findFirst().id, "1");
}

TEST_F(TlsFilesContract, ACertificateOfAnotherThanThePinnedAuthorityIsRefused) {
    setVariable("ZEB_TLS_AUTHORITY_LIGHTING", other.certificateFile());
    EXPECT_NE(findFirst().failure.find("the certificate of \"127.0.0.1\" was refused"), std::string::npos);
}

// P14
TEST_F(TlsFilesContract, ThePinnedAuthorityHoldsForTheConnectionToo) {
    setVariable("ZEB_TLS_AUTHORITY_LIGHTING", other.certificateFile());
    begin();
    EXPECT_TRUE(log->waitFor("TLS: the certificate of \"127.0.0.1\" was refused"));
}

TEST_F(TlsFilesContract, APinnedAuthorityOfAnotherServiceChangesNothing) {
    setVariable("ZEB_TLS_AUTHORITY_HEATING", other.certificateFile());
    EXPECT_EQ(findFirst().id, "1");
}

TEST_F(TlsFilesContract, UpperAndLowerCaseOfTheVariableMakeNoDifference) {
    setVariable("ZEB_TLS_AUTHORITY_Lighting", other.certificateFile());
    EXPECT_NE(findFirst().failure.find("was refused"), std::string::npos);
}

TEST_F(TlsFilesContract, TwoPinnedAuthoritiesOfOneServiceAreRefused) {
    setVariable("ZEB_TLS_AUTHORITY_Lighting", authority.certificateFile());
    setVariable("ZEB_TLS_AUTHORITY_LIGHTING", other.certificateFile());
    EXPECT_NE(findFirst().failure.find("name different files for one service"), std::string::npos);
}

TEST_F(TlsFilesContract, AnEmptyVariableIsNoPinnedAuthority) {
    setVariable("ZEB_TLS_AUTHORITY_LIGHTING", "");
    EXPECT_NE(findFirst().failure.find("ZEB_TLS_AUTHORITY_LIGHTING is set, but empty"), std::string::npos);
}

// The application may change its environment while threads of the library are at work.
TEST_F(TlsFilesContract, TheVariablesCountAsTheyWereWhenTheFactoryWasMade) {
    const auto access = createAccess();
    setVariable("SSL_CERT_FILE", other.certificateFile());
    EXPECT_EQ(findFirst(access).id, "1");
}

// ---------------------------------------------------------------------------------------- client
// certificates

// Answers some requests on one connection, to a client with a certificate of the authority if one is given.
class DemandingServer {
 public:
    DemandingServer(const Certificate& certificate, const std::string& clientAuthority, std::string answer,
                    bool saysGoodbye = true, int requests = 1)
        : answer_(std::move(answer)), saysGoodbye_(saysGoodbye), requests_(requests) {
        context_.use_certificate_chain_file(certificate.certificateFile);
        context_.use_private_key_file(certificate.keyFile, boost::asio::ssl::context::pem);
        if (!clientAuthority.empty()) {
            context_.load_verify_file(clientAuthority);
            context_.set_verify_mode(boost::asio::ssl::verify_peer |
                                     boost::asio::ssl::verify_fail_if_no_peer_cert);
        }
        thread_ = std::thread([this] { serve(); });
    }
    ~DemandingServer() { thread_.join(); }
    DemandingServer(const DemandingServer&) = delete;
    DemandingServer& operator=(const DemandingServer&) = delete;

    std::string baseUri() const {
        return "https://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port());
    }

 private:
    using Tcp = boost::asio::ip::tcp;
    using Stream = boost::asio::ssl::stream<Tcp::socket>;

    void serve() {
        Stream stream(acceptor_.accept(), context_);
        boost::system::error_code error;
        stream.handshake(Stream::server, error);
        for (int number = 0; number < requests_ && !error; ++number) {
            std::string request;
            boost::asio::read_until(stream, boost::asio::dynamic_buffer(request), "\r\n\r\n", error);
            if (!error) {
                boost::asio::write(stream, boost::asio::buffer(answer_), error);
            }
        }
        if (!error && saysGoodbye_) {
            stream.shutdown(error);
        }
    }

    const std::string answer_;
    const bool saysGoodbye_;
    const int requests_;
    boost::asio::ssl::context context_{boost::asio::ssl::context::tls_server};
    boost::asio::io_context ioContext_;
    Tcp::acceptor acceptor_{ioContext_, Tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0)};
    std::thread thread_;
};

const std::string kLampInABodyWithoutLength =
    "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n{\"data\":[{\"id\":\"1\"}]}";

TEST_F(TlsFilesContract, TheClientShowsItsCertificateToAServerThatDemandsOne) {
    const DemandingServer demanding(authority.issue("demanding"), other.certificateFile(),
                                    kLampInABodyWithoutLength);
    configuration->known.serverBaseUri = demanding.baseUri();
    const Certificate client = other.issue("client");
    setVariable("ZEB_TLS_CLIENT_CERTIFICATE", client.certificateFile);
    setVariable("ZEB_TLS_CLIENT_KEY", client.keyFile);
    const Outcome outcome = findFirst();
    EXPECT_EQ(outcome.id, "1") << outcome.failure;
}

TEST_F(TlsFilesContract, WithoutACertificateAServerThatDemandsOneRefusesTheClient) {
    const DemandingServer demanding(authority.issue("demanding"), other.certificateFile(),
                                    kLampInABodyWithoutLength);
    configuration->known.serverBaseUri = demanding.baseUri();
    EXPECT_NE(findFirst().failure.find("certificate required"), std::string::npos);
}

TEST_F(TlsFilesContract, AClientCertificateWithoutItsKeyRefusesTheConnection) {
    setVariable("ZEB_TLS_CLIENT_CERTIFICATE", authority.issue("client").certificateFile);
    EXPECT_NE(findFirst().failure.find("ZEB_TLS_CLIENT_CERTIFICATE is set, but ZEB_TLS_CLIENT_KEY is not"),
              std::string::npos);
}

TEST_F(TlsFilesContract, AKeyThatDoesNotBelongToTheCertificateRefusesTheConnection) {
    setVariable("ZEB_TLS_CLIENT_CERTIFICATE", authority.issue("client").certificateFile);
    setVariable("ZEB_TLS_CLIENT_KEY", authority.issue("stranger").keyFile);
    EXPECT_NE(findFirst().failure.find("the key does not belong to the certificate"), std::string::npos);
}

// OpenSSL would ask for the password on the terminal.
TEST_F(TlsFilesContract, AKeyWithAPasswordRefusesTheConnection) {
    const Certificate client = authority.issue("client");
    const std::filesystem::path key = directory.write("locked.key", R"(-----BEGIN EC PRIVATE KEY-----
Proc-Type: 4,ENCRYPTED
DEK-Info: AES-256-CBC,3B1B7E2C2E7A4E2A9D0C6C7A2C1F5E11

AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=
-----END EC PRIVATE KEY-----
)");
    setVariable("ZEB_TLS_CLIENT_CERTIFICATE", client.certificateFile);
    setVariable("ZEB_TLS_CLIENT_KEY", key);
    EXPECT_NE(findFirst().failure.find("ZEB_TLS_CLIENT_KEY: \"" + key.string() +
                                       "\": it contains no private key that can be read without a password"),
              std::string::npos);
}

// ---------------------------------------------------------------------------------------- the end

// TLS 1.3 sends session tickets after the handshake, when nobody waits for anything.
TEST_F(TlsFilesContract, SessionTicketsDoNotEndAKeptConnection) {
    const std::string body = R"({"data":[{"id":"1"}]})";
    const DemandingServer talkative(
        authority.issue("talkative"), "",
        "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body, true, 2);
    configuration->known.serverBaseUri = talkative.baseUri();
    const auto access = createAccess();
    EXPECT_EQ(findFirst(access).id, "1");
    EXPECT_EQ(findFirst(access).id, "1");  // the server takes no second connection
}

// Reads one byte of the first request, and hangs up.
class RudeTlsServer {
 public:
    explicit RudeTlsServer(const Certificate& certificate) {
        context_.use_certificate_chain_file(certificate.certificateFile);
        context_.use_private_key_file(certificate.keyFile, boost::asio::ssl::context::pem);
        thread_ = std::thread([this] {
            boost::asio::ssl::stream<Tcp::socket> stream(acceptor_.accept(), context_);
            boost::system::error_code error;
            stream.handshake(boost::asio::ssl::stream_base::server, error);
            char byte = 0;
            boost::asio::read(stream, boost::asio::buffer(&byte, 1), error);
            // What has not been read makes the following close a reset.
            stream.next_layer().shutdown(Tcp::socket::shutdown_send, error);
        });
    }
    ~RudeTlsServer() { thread_.join(); }
    RudeTlsServer(const RudeTlsServer&) = delete;
    RudeTlsServer& operator=(const RudeTlsServer&) = delete;

    std::string baseUri() const {
        return "https://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port());
    }

 private:
    using Tcp = boost::asio::ip::tcp;

    boost::asio::ssl::context context_{boost::asio::ssl::context::tls_server};
    boost::asio::io_context ioContext_;
    Tcp::acceptor acceptor_{ioContext_, Tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0)};
    std::thread thread_;
};

// The process would end by SIGPIPE.
TEST_F(TlsFilesContract, AServerThatHangsUpWhileARequestIsSentRaisesNoSignal) {
    const test_support::OpenToSigpipe openToSigpipe;
    const RudeTlsServer rude(authority.issue("rude"));
    configuration->known.serverBaseUri = rude.baseUri();
    EXPECT_THROW(createAccess()->post("lamps", "1", std::string(std::size_t{64} * 1024 * 1024, ' ')),
                 std::exception);
}

TEST_F(TlsFilesContract, ABodyThatEndsWithTheConnectionIsWholeIfTlsSaysSo) {
    const DemandingServer demanding(authority.issue("polite"), "", kLampInABodyWithoutLength);
    configuration->known.serverBaseUri = demanding.baseUri();
    EXPECT_EQ(findFirst().id, "1");
}

// Anybody on the network can end a TCP connection.
TEST_F(TlsFilesContract, ABodyThatEndsWithTheConnectionIsRefusedIfTlsDoesNotSaySo) {
    const DemandingServer demanding(authority.issue("rude"), "", kLampInABodyWithoutLength, false);
    configuration->known.serverBaseUri = demanding.baseUri();
    EXPECT_NE(findFirst().failure.find("the connection was cut off"), std::string::npos);
}

}  // namespace
