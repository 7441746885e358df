/*
 * Tests the reading of a CGI request: its query and cookies, url-encoded and multipart bodies, and
 * the errors for bodies that are too long, cut short or damaged. ReadInto puts the request into
 * environment variables and the body into a temporary file, then hands that file to ReadRequest.
 * RecordedRequest gathers the error text and can turn an upload into a plain value. The tests
 * compare ParamText, where multipart fields are joined by semicolons, or the errors, which add up
 * until a test clears them.
 */
#include "server/links/cgi/cgi_request.h"

#include <gmock/gmock.h>

#include <map>
#include <vector>

#include "platform/processes/process.h"
#include "support/debug_recorder.h"
#include "utils/addresses/query_params.h"

namespace orvak::server {
namespace {

using testing::HasSubstr;

/// A request that keeps its errors, and its uploads as the text of their contents.
class RecordedRequest final : public CgiRequest {
public:
    using CgiRequest::CgiRequest;

    std::string errors;
    bool takesUploads = false;

protected:
    void WriteError(std::string_view text) override { errors += text; }
    // The text returned becomes the field's value among the parameters, so a test can read an
    // upload back as name:contents. With takesUploads off, the base class answers and refuses the
    // upload. The result of fgetc is kept as an int, so that a byte of 0xFF is not taken for EOF.
    std::optional<std::string> StoreUpload(std::FILE* file, std::string_view fileName,
                                           std::string_view fieldName) override {
        if (!takesUploads) return CgiRequest::StoreUpload(file, fileName, fieldName);
        std::string contents;
        for (int c; (c = std::fgetc(file)) != EOF;) contents += static_cast<char>(c);
        return std::string(fileName) + ":" + contents;
    }
};

/// The environment of one request, which it puts back afterwards.
class CgiRequestTest : public testing::Test {
protected:
    static constexpr const char* kNames[] = {"REQUEST_METHOD", "CONTENT_LENGTH", "CONTENT_TYPE", "HTTP_COOKIE",
                                             "QUERY_STRING"};
    ~CgiRequestTest() override {
        for (const char* name : kNames) platform::UnsetVariable(name);
    }

    bool Read(std::map<std::string, std::string> environment, std::string body = "") {
        return ReadInto(request, std::move(environment), std::move(body));
    }
    // Variables that are not named keep their values from an earlier request of the same test. The
    // rewind is needed because writing leaves the file's position at the end of the body.
    static bool ReadInto(CgiRequest& reader, std::map<std::string, std::string> environment, std::string body) {
        for (const auto& [name, value] : environment) platform::SetVariable(name, value);
        std::FILE* input = std::tmpfile();
        std::fwrite(body.data(), 1, body.size(), input);
        std::rewind(input);
        const bool read = reader.ReadRequest(input);
        std::fclose(input);
        return read;
    }

    // A part brings its own headers, empty line and value. The part "h\r\n\r\n1" becomes
    // "--XyZ\r\nh\r\n\r\n1\r\n--XyZ--\r\n", so the content type has to name the boundary XyZ.
    static std::string Multipart(std::initializer_list<std::string> parts) {
        std::string body;
        for (const std::string& part : parts) body += "--XyZ\r\n" + part + "\r\n";
        return body + "--XyZ--\r\n";
    }

    // The length given is the body's true size in bytes; tests of false claims overwrite
    // CONTENT_LENGTH afterwards.
    static std::map<std::string, std::string> PostOf(const std::string& body, std::string type) {
        return {{"REQUEST_METHOD", "POST"},
                {"CONTENT_TYPE", std::move(type)},
                {"CONTENT_LENGTH", std::to_string(body.size())}};
    }

    test::DebugRecorder bugs;
    RecordedRequest request;
};

TEST_F(CgiRequestTest, AGetRequestKeepsItsQueryAndCookies) {
    ASSERT_TRUE(Read({{"REQUEST_METHOD", "GET"}, {"QUERY_STRING", "a=1;b=2"}, {"HTTP_COOKIE", "c=3; d=4"}}));
    EXPECT_EQ(request.ParamText(), "a=1;b=2");
    EXPECT_EQ(request.CookieText(), "c=3; d=4");
}

TEST_F(CgiRequestTest, AUrlEncodedPostReplacesTheQueryByItsBody) {
    auto environment = PostOf("x=abc", "application/x-www-form-urlencoded");
    environment["QUERY_STRING"] = "ignored=1";
    ASSERT_TRUE(Read(environment, "x=abc"));
    EXPECT_EQ(request.ParamText(), "x=abc");

    // Nine bytes are claimed but five arrive, and the short form is refused instead of being taken
    // as it is.
    environment["CONTENT_LENGTH"] = "9";
    EXPECT_FALSE(Read(environment, "x=abc"));
    EXPECT_EQ(request.errors, "CGI Error: failed to read posted data.\n");
}

TEST_F(CgiRequestTest, APostedFormIsReadAsItArrivesWhateverLengthItClaims) {
    const std::string big = "x=" + std::string(3 * CgiRequest::kPostedPieceSize + 5, 'q');
    ASSERT_TRUE(Read(PostOf(big, "application/x-www-form-urlencoded"), big));
    EXPECT_TRUE(request.ParamText() == big);

    // The body is three bytes long. The first claim does not fit in 32 bits, the second only in an
    // unsigned 32-bit number, and the third is the largest signed one. Each has to end as an
    // ordinary read error.
    for (const char* claimed : {"99999999999999", "3000000000", "2147483647"}) {
        auto environment = PostOf("x=a", "application/x-www-form-urlencoded");
        environment["CONTENT_LENGTH"] = claimed;
        request.errors.clear();
        EXPECT_FALSE(Read(environment, "x=a")) << claimed;
        EXPECT_EQ(request.errors, "CGI Error: failed to read posted data.\n") << claimed;
    }
}

TEST_F(CgiRequestTest, AnUnknownMethodIsRefused) {
    EXPECT_FALSE(Read({{"REQUEST_METHOD", "DELETE"}}));
    EXPECT_EQ(request.errors, "CGI Error: unexpected HTTP request method: DELETE\n");
}

TEST_F(CgiRequestTest, MultipartFieldsBecomeParametersWholeAtAnyLength) {
    const std::string big(5000, 'q');
    const std::string edge(4096, 'e');
    const std::string body = Multipart({"Content-Disposition: form-data; name=\"a\"\r\n\r\n1",
                                        "Content-Disposition: form-data; name=\"b\"\r\n\r\nx\r\ny",
                                        "Content-Disposition: form-data; name=\"big\"\r\n\r\n" + big,
                                        "Content-Disposition: form-data; name=\"edge\"\r\n\r\n" + edge});
    ASSERT_TRUE(Read(PostOf(body, "multipart/form-data; boundary=XyZ"), body)) << request.errors;
    const std::string expected = "a=1;b=x\r\ny;big=" + big + ";edge=" + edge;
    EXPECT_TRUE(request.ParamText() == expected) << request.ParamText().substr(0, 40);
}

/// Each field's value decoded from the parameter text, in order.
std::vector<std::string> DecodedValues(std::string_view text) {
    std::vector<std::string> values;
    ForEachEncodedParam(text, ParamSyntax::kQuery,
                        [&](std::string_view, std::string_view value) { values.push_back(UrlDecodeParam(value)); });
    return values;
}

TEST_F(CgiRequestTest, AFieldStandsAsItIsButForWhatTheParametersReadAndWhatIsNotUtf8) {
    using namespace std::string_literals;
    const std::string spilled(CgiRequest::kPartBufferSize, 'q');
    struct Case {
        std::string value;
        std::string written;
        std::string decoded;
    };
    // A character of UTF-8 that begins in one piece of a spilled value and ends in the next is still one.
    const std::string euro = "\xE2\x82\xAC";
    // Only %, +, & and ; are escaped, as the parameters would read them as marks; spaces, line
    // breaks and = stay. Bytes that form no UTF-8 are read as Windows-1252: \xE9 becomes é, and
    // \x80 the euro sign. A cut-off character is converted byte by byte, so \xE2\x82 turns into
    // two characters. In the fourth case the euro sign's first byte is the last that fits in a
    // piece of kPartBufferSize.
    const Case cases[] = {
        {"a b\r\nc\x01=/[]", "a b\r\nc\x01=/[]", "a b\r\nc\x01=/[]"},
        {"50% + 1 & 2; 3", "50%25 %2B 1 %26 2%3B 3", "50% + 1 & 2; 3"},
        {"caf\xC3\xA9", "caf\xC3\xA9", "caf\xC3\xA9"},
        {spilled.substr(1) + euro + "&", spilled.substr(1) + euro + "%26", spilled.substr(1) + euro + "&"},
        {"caf\xE9 \x80", "caf\xC3\xA9 " + euro, "caf\xC3\xA9 " + euro},
        {spilled + "\xE9", spilled + "\xC3\xA9", spilled + "\xC3\xA9"},
        {"ab\xE2\x82", "ab\xC3\xA2\xE2\x80\x9A", "ab\xC3\xA2\xE2\x80\x9A"},
    };
    for (const Case& field : cases) {
        const std::string body = Multipart({"Content-Disposition: form-data; name=\"a b\"\r\n\r\n" + field.value,
                                            "Content-Disposition: form-data; name=\"c\"\r\n\r\n%"});
        ASSERT_TRUE(Read(PostOf(body, "multipart/form-data; boundary=XyZ"), body)) << request.errors;
        EXPECT_TRUE(request.ParamText() == "a+b=" + field.written + ";c=%25") << request.ParamText().substr(0, 40);
        EXPECT_THAT(DecodedValues(request.ParamText()), testing::ElementsAre(field.decoded, "%"));
    }
}

TEST_F(CgiRequestTest, AFieldsValueEndsAtItsFirstZeroByteAndTextCodesSpanItsPieces) {
    using namespace std::string_literals;
    // A \xff and the byte after it are dropped together, so \xff\xffX leaves X while \xff\xff\xffX
    // leaves nothing. With q one byte short of a piece, q + "\xff" fills the piece exactly and the
    // X to be dropped opens the next. Taking one or two more bytes off q makes room for the second
    // and third mark, so that the last mark still ends the piece.
    const std::string q(CgiRequest::kPartBufferSize - 1, 'q');
    const std::string r(3000, 'r');
    // The last of them end the first piece that a spilled value is read back in with a text code's mark.
    for (const auto& [value, kept] : std::initializer_list<std::pair<std::string, std::string>>{
             {"ab\0cd"s, "ab"},
             {std::string(5000, 'q') + '\0' + r, std::string(5000, 'q')},
             {q + "\xff\0"s + r, q},
             {"ab\xff"s, "ab"},
             {q + "\xffX" + r, q + r},
             {q.substr(1) + "\xff\xffX" + r, q.substr(1) + "X" + r},
             {q.substr(2) + "\xff\xff\xffX" + r, q.substr(2) + r}}) {
        const std::string body = Multipart({"Content-Disposition: form-data; name=\"a\"\r\n\r\n" + value});
        ASSERT_TRUE(Read(PostOf(body, "multipart/form-data; boundary=XyZ"), body)) << request.errors;
        EXPECT_TRUE(request.ParamText() == "a=" + kept) << value.size() << ": " << request.ParamText().substr(0, 40);
    }
}

TEST_F(CgiRequestTest, TheFieldsThatAreNotFilesHoldNoMoreThanAPostedForm) {
    // The limit of 6000 bytes covers the values of fields, not the contents of a named file, so
    // 9000 bytes of upload fit beside 5000 of text. A part with an empty filename counts as a
    // field.
    RecordedRequest small(6000);
    small.takesUploads = true;
    const std::string field = "Content-Disposition: form-data; name=\"a\"\r\n\r\n";
    const std::string file = "Content-Disposition: form-data; name=\"f\"; filename=\"f.txt\"\r\n\r\n";
    const std::string unnamedFile = "Content-Disposition: form-data; name=\"g\"; filename=\"\"\r\n\r\n";
    const std::string fits = Multipart({field + std::string(5000, 'q'), file + std::string(9000, 'u')});
    ASSERT_TRUE(ReadInto(small, PostOf(fits, "multipart/form-data; boundary=XyZ"), fits)) << small.errors;
    const std::string unnamedFits = Multipart({unnamedFile + std::string(6000, 'q')});
    ASSERT_TRUE(ReadInto(small, PostOf(unnamedFits, "multipart/form-data; boundary=XyZ"), unnamedFits));
    EXPECT_TRUE(small.ParamText() == "g=" + std::string(6000, 'q'));
    // The limit applies to the escaped value: 2000 times & becomes 2000 times %26, exactly 6000
    // bytes. The name and its = are not counted, hence 6002 in all.
    const std::string encodedFits = Multipart({field + std::string(2000, '&')});
    ASSERT_TRUE(ReadInto(small, PostOf(encodedFits, "multipart/form-data; boundary=XyZ"), encodedFits));
    EXPECT_EQ(small.ParamText().size(), 6002u);

    // The sum over all fields counts, so 3000 and 3001 are one byte too many, as are 3000 + 2 +
    // 2999 with a line break between. Escaped or converted, 2001 times & or \x80 take 6003 bytes.
    // In the last body 3000 + 1001 + 3 * 1000 gives 7001, though only 5001 bytes were sent as
    // values.
    for (const std::string& over :
         {Multipart({field + std::string(6001, 'q')}),
          Multipart({field + std::string(3000, 'q'), field + std::string(3001, 'r')}),
          Multipart({field + std::string(3000, 'q') + "\r\n" + std::string(2999, 'r')}),
          Multipart({unnamedFile + std::string(6001, 'q')}),
          Multipart({field + std::string(3000, 'q'), unnamedFile + std::string(3001, 'r')}),
          Multipart({field + std::string(2001, '&')}), Multipart({field + std::string(5000, '%')}),
          Multipart({field + std::string(2001, '\x80')}),
          Multipart({field + std::string(3000, 'q'), field + std::string(1001, ' ') + std::string(1000, '+')})}) {
        small.errors.clear();
        EXPECT_FALSE(ReadInto(small, PostOf(over, "multipart/form-data; boundary=XyZ"), over));
        EXPECT_EQ(small.errors, "CGI Error: failed to read posted data.\n");
    }
    const std::string form = "x=" + std::string(6000, 'q');
    EXPECT_FALSE(ReadInto(small, PostOf(form, "application/x-www-form-urlencoded"), form));
}

TEST_F(CgiRequestTest, AnUploadGoesToTheRequestAndAPlainRequestRefusesIt) {
    const std::string body =
        Multipart({"Content-Disposition: form-data; name=\"f\"; filename=\"a.txt\"\r\n"
                   "Content-Type: text/plain\r\n\r\nhello"});
    EXPECT_FALSE(Read(PostOf(body, "multipart/form-data; boundary=XyZ"), body));
    EXPECT_EQ(request.errors, "CGI Error: failure to write multipart POST!\n");

    request.errors.clear();
    request.takesUploads = true;
    ASSERT_TRUE(Read(PostOf(body, "multipart/form-data; boundary=XyZ"), body)) << request.errors;
    EXPECT_EQ(request.ParamText(), "f=a.txt%3ahello");

    // Two disposition headers stand in one part. The later one replaces the name and the filename
    // together; had a.txt remained, the value would have come back as an upload.
    const std::string renamed =
        Multipart({"Content-Disposition: form-data; name=\"f\"; filename=\"a.txt\"\r\n"
                   "Content-Disposition: form-data; name=\"g\"\r\n\r\nhello"});
    ASSERT_TRUE(Read(PostOf(renamed, "multipart/form-data; boundary=XyZ"), renamed)) << request.errors;
    EXPECT_EQ(request.ParamText(), "g=hello") << "the later header names no file";
}

TEST_F(CgiRequestTest, DamagedMultipartBodiesAreReported) {
    struct Case {
        std::string body;
        std::string bug;
        // Added to the true length, so that the request claims more than it sends. The closing
        // boundary then comes too early, or the input runs out before the claimed bytes are read.
        int64_t extraLength = 0;
    };
    const Case cases[] = {
        {"no boundary\r\n", "Expected multipart boundary"},
        {"--XyZ\r\n" + std::string(1100, 'h') + "\r\n", "Multipart header overflow"},
        {"--XyZ\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n--XyZ--\r\n", "Premature terminal", 10},
        {"--XyZ\r\n\r\n1\r\n--XyZ--\r\n", "Unexpected multipart boundary"},
        {"--XyZ\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n--XyZ!!\r\n", "Unterminated multipart"},
        {"--XyZ\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1", "Unexpected EOF", 10},
    };
    for (const Case& test : cases) {
        request.errors.clear();
        // Reports from the case before are thrown away, so that the text found below belongs to
        // this body. The exact cause goes to the debug report, while the request's own error names
        // only a malformed POST.
        bugs.Take();
        auto environment = PostOf(test.body, "multipart/form-data; boundary=XyZ");
        environment["CONTENT_LENGTH"] = std::to_string(test.body.size() + test.extraLength);
        EXPECT_FALSE(Read(environment, test.body)) << test.bug;
        EXPECT_THAT(bugs.Take(), HasSubstr(test.bug));
        EXPECT_THAT(request.errors, HasSubstr("CGI Error: malformed multipart POST!"));
    }
}

}  // namespace
}  // namespace orvak::server
