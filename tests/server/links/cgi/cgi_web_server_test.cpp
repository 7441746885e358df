// A CGI world behind a real web server, asked by a real browser's stand-in: lighttpd runs the world's program for each
// request, and curl asks.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>

#include <deque>

#include "platform/processes/child_process.h"
#include "support/fresh_user.h"
#include "support/project_paths.h"
#include "support/sockets.h"
#include "support/stand_in_hub.h"
#include "support/test_server.h"
#include "utils/files/system_services.h"
#include "utils/strings/text_functions.h"

namespace orvak::test {
namespace {

using testing::HasSubstr;
using testing::Not;

constexpr char kWebServer[] = "/usr/sbin/lighttpd";

/// Shows the visitor all that the request brought.
constexpr std::string_view kVisitorWorld = R"(
/CGI
	var/cookies
	var/params
	var/authenticate = AUTHENTICATE
	proc/Logout(address)
		return ..()
	proc/HttpHeader()
		usr << "Content-type: text/plain"
		usr << "Set-Cookie: seen=yes"
	Topic(T, list/P)
		if(params["logout"])
			Logout(params["logout"])
			return
		for(var/name in params) usr << "param [name]=[params[name]]"
		for(var/name in cookies) usr << "cookie [name]=[cookies[name]]"
		if(params["upload"]) usr << "upload holds [file2text(locate(params["upload"]))]"
		usr << "address=[usr.client.address]"
		usr << "key=[usr.key]"
)";

// Binds a probe socket to port 0, for which the kernel picks a free port, and reads the choice
// back into the same struct with getsockname. The probe is closed before the return, since
// lighttpd has to bind that port itself. The address and the port are in network byte order, hence
// htonl and ntohs.
uint16_t FreeLoopbackPort() {
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    close(probe);
    return ntohs(address.sin_port);
}

// Makes one shell word of the text. Nothing inside is escaped, so the text must hold no single
// quote of its own.
std::string Quoted(std::string_view text) {
    return StrCat("'", text, "'");
}

class CgiUnderWebServer : public testing::Test {
protected:
    void SetUp() override {
        // Skipping leaves `server` empty, and TearDown, which runs even then, has no child to
        // stop.
        if (access(kWebServer, X_OK) != 0) GTEST_SKIP() << "lighttpd is not installed";
        hub.PointSettingsHere();
        hub.AddCertificate("HUBCERT", "key=Ada;gender=female");
        AddScript("open.cgi", false);
        AddScript("secure.cgi", true);
        site.Write("uploads/.keep", "");
        port = FreeLoopbackPort();
        site.Write("lighttpd.conf",
                   StrCat("server.document-root = ", Quote(site.Path("www")), "\n", "server.bind = \"127.0.0.1\"\n",
                          "server.port = ", std::to_string(port), "\n", "server.modules = (\"mod_cgi\")\n",
                          "server.errorlog = ", Quote(site.Path("error.log")), "\n", "server.upload-dirs = (",
                          Quote(site.Path("uploads")), ")\n", "cgi.assign = (\".cgi\" => \"\")\n"));
        // With -D lighttpd stays in the foreground, so the child that StartChild gives is the
        // server itself and StopChild ends it.
        const std::vector<std::string> arguments{kWebServer, "-D", "-f", site.Path("lighttpd.conf")};
        server = platform::StartChild(arguments);
        ASSERT_TRUE(server);
        // The server needs a moment to listen. Until then curl fails to connect and exits with an
        // error; after that it exits with 0 on an answer of any status, as -f is not given.
        ASSERT_TRUE(PumpUntil([&] { return RunShell("curl -s -o /dev/null " + Url("open.cgi")).exitCode == 0; }))
            << site.Read("error.log");
    }

    void TearDown() override {
        if (server) platform::StopChild(*server);
    }

    static std::string Quote(std::string_view text) { return StrCat("\"", text, "\""); }

    /// A world of its own behind each script, which runs it for the visitor in this user's name.
    void AddScript(std::string_view name, bool authenticate) {
        std::string source(kVisitorWorld);
        // The search minds case, so it passes over the name `authenticate` and finds the 12
        // capitals after it: the line becomes `var/authenticate = 0` or `= 1`.
        source.replace(source.find("AUTHENTICATE"), 12, authenticate ? "1" : "0");
        worlds.emplace_back();
        const std::string world = CompileWorld(worlds.back(), source);
        // The script exports the folders itself, so the world's program finds this test's settings
        // whatever environment the web server gives it. With exec the program takes the shell's
        // place and writes its answer straight to the server.
        const std::string script = site.Write(
            StrCat("www/", name),
            StrCat("#!/bin/sh\nexport XDG_CONFIG_HOME=", Quoted(GetEnv("XDG_CONFIG_HOME").value_or("")),
                   " XDG_DATA_HOME=", Quoted(GetEnv("XDG_DATA_HOME").value_or("")), " HOME=", Quoted(user.Path()),
                   "\nexec ", Quoted(BuiltProgramPath("tolvane")), " ", Quoted(world), " -CGI -trusted\n"));
        chmod(script.c_str(), 0755);
    }

    // Gives a word already quoted for the shell, so the & in `open.cgi?colour=red&size=2` does not
    // end the command. Options go after it with a space before them.
    std::string Url(std::string_view path) const {
        return StrCat("'http://127.0.0.1:", std::to_string(port), "/", path, "'");
    }

    /// The whole answer, headers and all.
    std::string Ask(std::string_view arguments) {
        const ShellResult result = RunShellWhilePumping(StrCat("curl -s -i --max-time 20 ", arguments));
        EXPECT_EQ(result.exitCode, 0) << arguments;
        return result.output;
    }

    FreshUser user;
    TempFolder site;
    // A deque leaves its elements in place as it grows, so each folder stays where its script
    // expects the world.
    std::deque<TempFolder> worlds;
    StandInHub hub;
    uint16_t port = 0;
    std::optional<uint32_t> server;
};

TEST_F(CgiUnderWebServer, AFormItsCookiesAndAnUploadReachTheWorld) {
    const std::string get = Ask(Url("open.cgi?colour=red&size=2") + " -H 'Cookie: flavour=mint'");
    EXPECT_THAT(get, HasSubstr("Set-Cookie: seen=yes"));
    EXPECT_THAT(get, HasSubstr("param colour=red\nparam size=2\ncookie flavour=mint\naddress=127.0.0.1\nkey=guest\n"));

    const std::string posted = Ask(Url("open.cgi") + " --data 'name=Ada+L&note=a%26b'");
    // The form is split at & before its values are decoded, so `a%26b` stays one value, and the +
    // comes out as a space.
    EXPECT_THAT(posted, HasSubstr("param name=Ada L\nparam note=a&b\n"));

    site.Write("note.txt", "uploaded text");
    // With -F curl sends a multipart form instead of an encoded one, and the @ makes it send the
    // contents of the file.
    const std::string upload =
        Ask(Url("open.cgi") + " -F 'title=A note' -F " + Quoted(StrCat("upload=@", site.Path("note.txt"))));
    EXPECT_THAT(upload, HasSubstr("param title=A note\n"));
    EXPECT_THAT(upload, HasSubstr("upload holds uploaded text\n"));
}

TEST_F(CgiUnderWebServer, AMalformedRequestIsAnsweredWithFourHundred) {
    EXPECT_THAT(Ask("-X DELETE " + Url("open.cgi")), HasSubstr("Malformed HTTP request."));
}

TEST_F(CgiUnderWebServer, AHubCertificateBecomesALocalOneThatLaterVisitsShow) {
    const std::string first = Ask(Url("secure.cgi?orvakcert=HUBCERT"));
    EXPECT_THAT(first, HasSubstr("key=Ada\n"));
    const size_t cookieAt = first.find("Set-cookie: orvakcert=L");
    ASSERT_NE(cookieAt, std::string::npos) << first;
    // `Set-cookie: ` has 12 characters and `orvakcert=` has 10, so the certificate starts 22
    // further on, at its L, and is 25 long.
    const std::string local = first.substr(cookieAt + 22, 25);
    EXPECT_EQ(hub.CountRequests(HubMsg::kCertificateCheck), 1u);

    const std::string again = Ask(Url("secure.cgi") + " -H " + Quoted("Cookie: orvakcert=" + local));
    EXPECT_THAT(again, HasSubstr("key=Ada\n"));
    // The count stays at 1: the local certificate is recognised without asking the hub again.
    EXPECT_EQ(hub.CountRequests(HubMsg::kCertificateCheck), 1u);

    const std::string logout =
        Ask(Url("secure.cgi?logout=http://back/") + " -H " + Quoted("Cookie: orvakcert=" + local));
    EXPECT_THAT(logout, HasSubstr("Set-cookie: orvakcert=; expires=Sat, 01-01-2000 00:00:00 GMT; domain=127.0.0.1; "));
    EXPECT_THAT(logout, HasSubstr("?login=0;url=http%3a%2f%2fback%2f;auto_reroute=1"));
    // The cookie is sent once more although the browser was told to drop it, which shows that the
    // logout ended the certificate on the world's side too.
    EXPECT_THAT(Ask(Url("secure.cgi") + " -H " + Quoted("Cookie: orvakcert=" + local)), Not(HasSubstr("key=")));

    std::string forged = local;
    forged[3] = forged[3] == '0' ? '1' : '0';
    const std::string refused = Ask(Url("secure.cgi") + " -H " + Quoted("Cookie: orvakcert=" + forged));
    EXPECT_THAT(refused, Not(HasSubstr("key=")));
    EXPECT_THAT(refused, HasSubstr("?login=1;url=http://127.0.0.1:"));

    const std::string wrong = Ask(Url("secure.cgi?orvakcert=WRONG"));
    EXPECT_THAT(wrong, Not(HasSubstr("key=")));
    EXPECT_THAT(wrong, HasSubstr("Proceed</a> to login"));
    // The second request is for WRONG. Neither the cookie that was logged out nor the altered one
    // led to a question to the hub.
    EXPECT_EQ(hub.CountRequests(HubMsg::kCertificateCheck), 2u);
}

}  // namespace
}  // namespace orvak::test
