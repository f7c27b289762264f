// What the sign-in and the upload send, checked without a window: the
// sign-in page's query, the token read back from the redirect, the service
// addresses from the settings, the permission answer over a real local
// server (granted, declined, not JSON, never answering), the streamed
// multipart body byte for byte, and the token kept out of logged text.
#include "TestHttpServer.h"

#include "base/Services.h"
#include "base/SettingsKeys.h"
#include "upload/MultipartFileDevice.h"
#include "upload/SocialNetworkRequests.h"
#include "upload/UploadRequest.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QSslKey>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace uploadtest;
using namespace SocialUpload;

namespace
{
QByteArray expectedBody(const QByteArray& fileName, const QByteArray& type, const QByteArray& content)
{
    return "\r\n------------V2ymHFg03ehbqgZCaKO6jy\r\n"
           "Content-Disposition: form-data; name=\"upload_field\"; filename=\"" +
           fileName + "\"\r\nContent-Type: video/" + type + "\r\n\r\n" + content +
           "\r\n------------V2ymHFg03ehbqgZCaKO6jy--\r\n";
}

bool writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// Reads the whole device in small pieces, as a network stack would.
QByteArray drain(QIODevice& device, int piece = 7)
{
    QByteArray out;
    char buffer[64];
    for (;;) {
        const qint64 n = device.read(buffer, piece);
        if (n <= 0)
            break;
        out.append(buffer, int(n));
    }
    return out;
}
} // namespace

TEST(UploadRequest, SignInAddressAndTheSettingsBehindIt)
{
    EXPECT_EQ(
        oauthDialogAddress(QStringLiteral("http://127.0.0.1:8123"), QStringLiteral("1234567890123456")),
        QByteArray("http://127.0.0.1:8123/v2.3/dialog/oauth?response_type=token&client_id=1234567890123456"
                   "&redirect_uri=http%3a%2f%2f127%2e0%2e0%2e1%3a8123%2fconnect%2flogin%5fsuccess%2ehtml"
                   "&type=user_agent&display=popup&scope=user_videos%2Cpublish_actions"));
    // Addresses: scheme, host and port only; anything else falls back to the service.
    EXPECT_EQ(graphBaseUrl(), QStringLiteral("https://graph.facebook.com"));
    pmSetStringSetting(SettingsKeys::socialNetworkGraphUrl.key(),
                       QStringLiteral("http://127.0.0.1:9000/x?y=1"));
    EXPECT_EQ(graphBaseUrl(), QStringLiteral("http://127.0.0.1:9000"));
    for (const char* bad : {"file:///etc/passwd", "not a url", "http://", "https://user:pw@host"}) {
        pmSetStringSetting(SettingsKeys::socialNetworkGraphUrl.key(), QLatin1String(bad));
        EXPECT_EQ(graphBaseUrl(), QStringLiteral("https://graph.facebook.com")) << bad;
    }
    QSettings().remove(SettingsKeys::socialNetworkGraphUrl.key());
    // The application id: the build's, unless the setting holds digits only.
    const QString built = applicationId();
    EXPECT_EQ(built.size(), 16);
    pmSetStringSetting(SettingsKeys::socialNetworkAppId.key(), QStringLiteral("12&scope=all"));
    EXPECT_EQ(applicationId(), built);
    QSettings().remove(SettingsKeys::socialNetworkAppId.key());
}

TEST(UploadRequest, TokenIsReadFromTheSuccessPageOnlyAndNeverShown)
{
    using K = TokenResult::Kind;
    const QString redirect = redirectUrl(QStringLiteral("http://127.0.0.1:8766"));
    const QString success = QStringLiteral("http://127.0.0.1:8766/connect/login_success.html");
    auto read = [&](const QString& address) { return tokenFromAddress(address, redirect); };
    EXPECT_EQ(read(QStringLiteral("https://h/login.php?next=access_token=x")).kind, K::NotSuccessPage);
    EXPECT_EQ(read(success + "#access_token=EAAB12&expires_in=5183").token, QStringLiteral("EAAB12"));
    EXPECT_EQ(read(success + "#access_token=to-the-end").token, QStringLiteral("to-the-end"));
    EXPECT_EQ(read(success + "#access_token=a%2Bb&x=1").token, QStringLiteral("a+b"));
    EXPECT_EQ(read(success + "?error=access_denied&error_reason=user_denied").kind, K::Error);
    EXPECT_EQ(read(success + "#access_token=&e=1").kind, K::NoToken);
    EXPECT_EQ(read(success + "#my_access_token=x&e=1").kind, K::NoToken);

    // Addresses that only mention the success page, or lie beside it, yield nothing.
    for (const char* elsewhere : {
             "http://127.0.0.2:8766/phish/?next=login_success.html#access_token=stolen",
             "http://127.0.0.1:8766/phish/login_success.html#access_token=stolen",
             "http://127.0.0.1:8767/connect/login_success.html#access_token=stolen",
             "https://127.0.0.1:8766/connect/login_success.html#access_token=stolen",
             "http://127.0.0.1:8766@evil.test/connect/login_success.html#access_token=stolen",
             "http://127.0.0.1:8766/connect/login_success.html.evil/#access_token=stolen",
             "file:///connect/login_success.html#access_token=stolen",
         })
        EXPECT_EQ(read(QLatin1String(elsewhere)).kind, K::NotSuccessPage) << elsewhere;
    // The service may move its own success page to https on the default port.
    const QString real = redirectUrl(QStringLiteral("https://www.example.com"));
    EXPECT_EQ(real, QStringLiteral("http://www.example.com/connect/login_success.html"));
    EXPECT_EQ(tokenFromAddress(
                  QStringLiteral("https://WWW.example.com/connect/login_success.html#access_token=t"), real)
                  .token,
              QStringLiteral("t"));
    EXPECT_EQ(
        tokenFromAddress(
            QStringLiteral("https://www.example.com:8443/connect/login_success.html#access_token=t"), real)
            .kind,
        K::NotSuccessPage);

    // The token and its encoded form are hidden, so is any other token value.
    const QString token = QStringLiteral("EAAsecret+42/x");
    const QString shown = pmRedactToken(
        videoUploadUrl(QStringLiteral("https://v.test"), token, QStringLiteral("t"), QString()).toString() +
            QStringLiteral(" raw ") + token + QStringLiteral(" ") + success +
            QStringLiteral("#access_token=zzz&e=1"),
        token);
    EXPECT_FALSE(shown.contains(QLatin1String("EAAsecret")) || shown.contains(QLatin1String("zzz")));
    EXPECT_EQ(shown.count(QLatin1String(kTokenMark)), 3);
    EXPECT_EQ(pmRedactToken(shown, token), shown);
}

TEST(UploadRequest, PermissionQueryOverTheNetwork)
{
    TestHttpServer server;
    ASSERT_TRUE(server.isListening());
    std::optional<QByteArray> answer;
    int status = 200;
    server.handler = [&](const HttpRequest&) -> std::optional<QByteArray> {
        return answer ? std::optional<QByteArray>(httpResponse(status, *answer, "application/json"))
                      : std::nullopt;
    };
    QByteArray body;
    auto ask = [&](const QString& base, int timeoutMs) {
        PermissionQuery query;
        QSignalSpy done(&query, &PermissionQuery::finished);
        query.start(permissionsUrl(base, QStringLiteral("tok&en")), timeoutMs);
        EXPECT_TRUE(done.wait(20000));
        body = query.body();
        return done.isEmpty() ? -1 : done.at(0).at(0).toInt();
    };
    answer = R"({"data":[{"permission":"user_videos","status":"granted"},)"
             R"({"permission":"publish_actions","status":"granted"}]})";
    EXPECT_EQ(ask(server.base(), 20000), PermissionQuery::Granted);
    ASSERT_EQ(server.requests.size(), 1);
    EXPECT_EQ(server.requests[0].path(), QByteArray("/me/permissions"));
    EXPECT_EQ(server.requests[0].param("access_token"), QStringLiteral("tok&en"));
    answer = R"({"data":[{"permission":"publish_actions","status":"declined"}]})";
    EXPECT_EQ(ask(server.base(), 20000), PermissionQuery::Declined);
    answer = R"([{"permission":"publish_actions","status":"granted"}])";
    EXPECT_EQ(ask(server.base(), 20000), PermissionQuery::Declined);
    answer = "<html>not json</html>";
    EXPECT_EQ(ask(server.base(), 20000), PermissionQuery::Declined);
    answer = "";
    EXPECT_EQ(ask(server.base(), 20000), PermissionQuery::Failed);
    answer.reset();
    EXPECT_EQ(ask(server.base(), 800), PermissionQuery::TimedOut);
    EXPECT_EQ(ask(QStringLiteral("http://127.0.0.1:1"), 20000), PermissionQuery::Failed);

    // A body that says granted grants nothing outside a 2xx answer, nor beyond the size cap.
    const QByteArray granted = R"({"data":[{"permission":"publish_actions","status":"granted"}]})";
    for (int notOk : {302, 403, 500}) {
        status = notOk;
        answer = granted;
        EXPECT_EQ(ask(server.base(), 20000), PermissionQuery::Failed) << notOk;
    }
    status = 200;
    answer = granted;
    answer->insert(1, QByteArray(3 * 1024 * 1024, ' '));
    EXPECT_EQ(ask(server.base(), 20000), PermissionQuery::Failed);
    EXPECT_LE(body.size(), PermissionQuery::kMaxAnswer);
}

TEST(UploadRequest, MultipartBodyIsStreamedByteForByte)
{
    QTemporaryDir dir;
    const QString empty = dir.filePath(QStringLiteral("EMPTY.MP4"));
    ASSERT_TRUE(writeFile(empty, QByteArray()));
    EXPECT_EQ(multipartPrefix(empty) + multipartSuffix(), expectedBody("EMPTY.MP4", "mov", QByteArray()));

    // Every byte value, read in pieces that straddle the three parts.
    QByteArray content;
    for (int i = 0; i < 3000; ++i)
        content.append(char(i * 7 % 256));
    const QString avi = dir.filePath(QStringLiteral("REC_0001.avi"));
    ASSERT_TRUE(writeFile(avi, content));
    MultipartFileDevice device(multipartPrefix(avi), avi, multipartSuffix());
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));
    const QByteArray expected = expectedBody("REC_0001.avi", "avi", content);
    EXPECT_EQ(device.bodySize(), expected.size());
    EXPECT_EQ(drain(device), expected);
    EXPECT_TRUE(device.atEnd());

    // A name cannot end the quoted value or the header line.
    EXPECT_EQ(dispositionFileName(QStringLiteral("a\"b\\c\r\nd夜.mp4")),
              QStringLiteral("a%22b%5Cc%0D%0Ad夜.mp4").toUtf8());

    // A file that is gone cannot be opened; one that shrinks while read fails the read.
    MultipartFileDevice gone("p", dir.filePath(QStringLiteral("missing.mp4")), "s");
    EXPECT_FALSE(gone.open(QIODevice::ReadOnly));
    MultipartFileDevice shrinking(multipartPrefix(avi), avi, multipartSuffix());
    ASSERT_TRUE(shrinking.open(QIODevice::ReadOnly));
    ASSERT_TRUE(QFile::resize(avi, 100));
    EXPECT_FALSE(drain(shrinking, 64).endsWith(multipartSuffix()));
}

TEST(UploadRequest, AnswersAreReadInEveryFraming)
{
    TestHttpServer server;
    ASSERT_TRUE(server.isListening());
    QByteArray raw;
    server.handler = [&](const HttpRequest&) -> std::optional<QByteArray> { return raw; };
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("A.MP4"));
    ASSERT_TRUE(writeFile(file, QByteArray(5000, 'a')));
    const QUrl url = videoUploadUrl(server.base(), QStringLiteral("tok"), QStringLiteral("T"), QString());
    auto run = [&](QByteArray* body = nullptr) {
        VideoUploadRequest request;
        QSignalSpy done(&request, &VideoUploadRequest::finished);
        EXPECT_TRUE(request.start(url, file));
        EXPECT_TRUE(done.wait(20000));
        if (body)
            *body = request.responseBody();
        return done.isEmpty() ? -1 : done.at(0).at(0).toInt();
    };
    QByteArray body;
    // Chunked, after an interim answer.
    raw = "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
          "4\r\n{\"id\r\n6;ext=1\r\n\":\"7\"}\r\n0\r\n\r\n";
    EXPECT_EQ(run(&body), VideoUploadRequest::Done);
    EXPECT_EQ(body, QByteArray("{\"id\":\"7\"}"));
    // Ended by the connection, without a length.
    raw = "HTTP/1.0 201 Created\r\n\r\n{\"id\":\"8\"}";
    EXPECT_EQ(run(&body), VideoUploadRequest::Done);
    EXPECT_EQ(body, QByteArray("{\"id\":\"8\"}"));
    // A refusal with its reason.
    raw = httpResponse(500, R"({"error":{"message":"Invalid OAuth access token."}})", "application/json");
    EXPECT_EQ(run(&body), VideoUploadRequest::Rejected);
    EXPECT_TRUE(body.contains("Invalid OAuth"));
    // The connection closed with no answer at all.
    raw = "";
    EXPECT_EQ(run(), VideoUploadRequest::Failed);
    // Not HTTP.
    raw = "SSH-2.0-OpenSSH\r\n\r\n";
    EXPECT_EQ(run(), VideoUploadRequest::Failed);
}

TEST(UploadRequest, OnlyA2xxAnswerIsADoneUploadAndAnswersAreCapped)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("A.MP4"));
    ASSERT_TRUE(writeFile(file, QByteArray(575 * 1024, 'r')));
    struct Run {
        int outcome = -1;
        qint64 bodySize = 0, written = 0, answerSize = 0, kept = 0;
        qint64 ms = 0;
    };
    auto run = [&](TestHttpServer& server, int timeoutMs) {
        VideoUploadRequest request;
        request.setTimeout(timeoutMs);
        QSignalSpy done(&request, &VideoUploadRequest::finished);
        QElapsedTimer clock;
        clock.start();
        EXPECT_TRUE(
            request.start(videoUploadUrl(server.base(), QStringLiteral("t"), QStringLiteral("T"), {}), file));
        EXPECT_TRUE(done.wait(60000));
        Run r;
        r.outcome = done.isEmpty() ? -1 : done.at(0).at(0).toInt();
        r.bodySize = request.bodySize();
        r.written = request.bytesWritten();
        r.answerSize = request.responseSize();
        r.kept = request.responseBody().size();
        r.ms = clock.elapsed();
        return r;
    };

    // A server that never reads: the video only reaches the kernel's buffers.
    {
        TestHttpServer deaf;
        deaf.readNothing = true;
        EXPECT_EQ(run(deaf, 1500).outcome, VideoUploadRequest::TimedOut);
    }
    // A refusal whose connection stays open, with no length: the status decides
    // soon after the head, not at the time-out.
    TestHttpServer server;
    server.holdOpen = true;
    QByteArray raw;
    server.handler = [&](const HttpRequest&) -> std::optional<QByteArray> { return raw; };
    raw = "HTTP/1.1 500 Internal Server Error\r\nContent-Type: text/plain\r\n\r\nbroken";
    Run refused = run(server, 60000);
    EXPECT_EQ(refused.outcome, VideoUploadRequest::Rejected);
    EXPECT_LT(refused.ms, 30000);
    // A whole 2xx answer on a connection held open is done at once.
    raw = httpResponse(200, R"({"id":"2"})", "application/json");
    EXPECT_EQ(run(server, 60000).outcome, VideoUploadRequest::Done);
    // An endless answer is read only up to the cap, and kept only in part.
    raw = httpResponse(200, QByteArray(8 * 1024 * 1024, 'x'));
    const Run endless = run(server, 60000);
    EXPECT_EQ(endless.outcome, VideoUploadRequest::Done);
    EXPECT_GE(endless.answerSize, VideoUploadRequest::kMaxAnswerRead);
    EXPECT_LT(endless.answerSize, 8 * 1024 * 1024);
    EXPECT_EQ(endless.kept, VideoUploadRequest::kMaxAnswerKept);
    // A head that never ends is not HTTP.
    raw = "HTTP/1.1 200 OK\r\nX-Pad: " + QByteArray(200 * 1024, 'p');
    EXPECT_EQ(run(server, 60000).outcome, VideoUploadRequest::Failed);
}

TEST(UploadRequest, AnswersAreLoggedMaskedAndCutAtACharacter)
{
    const QString token = QStringLiteral("EAAtokenSplitAcrossReads");
    // Masked before it is cut, so a token across the cut leaves no part behind.
    QByteArray answer = QByteArray(kLoggedAnswerChars - 5, 'a') + token.toUtf8() + QByteArray(20000, 'b');
    const QString line = answerForLog(answer.left(VideoUploadRequest::kMaxAnswerKept), answer.size(), token);
    EXPECT_FALSE(line.contains(QLatin1String("EAAtok")));
    EXPECT_TRUE(line.endsWith(QStringLiteral(" ... (%1 bytes in all)").arg(answer.size())));
    EXPECT_LE(line.size(), kLoggedAnswerChars + 40);
    EXPECT_EQ(answerForLog("{\"a\":1}\r\n{\"b\":2}", 16, token), QStringLiteral("{\"a\":1}  {\"b\":2}"));

    // An emoji or a combined letter is never split.
    const QString emoji = QStringLiteral("\U0001F697"); // two UTF-16 units
    const QString combined = QStringLiteral("e\u0301"); // e + combining acute
    EXPECT_EQ(cutAtCharacter(QStringLiteral("ab") + emoji, 3), QStringLiteral("ab"));
    EXPECT_EQ(cutAtCharacter(QStringLiteral("ab") + emoji, 4), QStringLiteral("ab") + emoji);
    EXPECT_EQ(cutAtCharacter(QStringLiteral("a") + combined + QStringLiteral("z"), 2), QStringLiteral("a"));
    EXPECT_EQ(cutAtCharacter(emoji, 1), QString());
}

TEST(UploadRequest, OverTlsOnlyATrustedCertificateGetsTheVideo)
{
    const std::optional<TestTls> tls = makeTestTls();
    if (!tls)
        GTEST_SKIP() << "openssl cannot make a test certificate";
    const QSslCertificate certificate = tls->certificate;
    QTemporaryDir dir;
    TestHttpServer server(tls->server);
    ASSERT_TRUE(server.isListening());
    server.handler = [](const HttpRequest&) -> std::optional<QByteArray> {
        return httpResponse(200, R"({"id":"1"})", "application/json");
    };

    QByteArray content(600 * 1024, 'z'); // more than the blocks kept in flight
    content[12345] = '\0';
    const QString file = dir.filePath(QStringLiteral("A.MP4"));
    ASSERT_TRUE(writeFile(file, content));
    const QUrl url = videoUploadUrl(server.base(), QStringLiteral("tok"), QStringLiteral("T"), QString());

    // A certificate the system does not trust: nothing of the request is sent.
    VideoUploadRequest refused;
    QSignalSpy refusedDone(&refused, &VideoUploadRequest::finished);
    ASSERT_TRUE(refused.start(url, file));
    ASSERT_TRUE(refusedDone.wait(20000));
    EXPECT_EQ(refusedDone.at(0).at(0).toInt(), VideoUploadRequest::Failed);
    EXPECT_FALSE(refused.errorText().isEmpty());
    EXPECT_EQ(refused.bytesWritten(), 0);

    // Trusted, the same upload goes through whole.
    VideoUploadRequest trusted;
    trusted.setTrustedCertificates({certificate});
    QSignalSpy trustedDone(&trusted, &VideoUploadRequest::finished);
    ASSERT_TRUE(trusted.start(url, file));
    ASSERT_TRUE(trustedDone.wait(20000));
    EXPECT_EQ(trustedDone.at(0).at(0).toInt(), VideoUploadRequest::Done) << trusted.errorText().toStdString();
    ASSERT_EQ(server.requests.size(), 1);
    EXPECT_EQ(server.requests[0].body, multipartPrefix(file) + content + multipartSuffix());
    EXPECT_EQ(trusted.bytesWritten(), trusted.bodySize());
}
