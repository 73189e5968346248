// Messenger readers: one table per value rule, the key chains of dialogs and
// messages, members, game invites, list order, socket frames and hostile input.
#include "core/backend/messenger_api_exception.h"
#include "core/backend/messenger_json_readers.h"

#include <QTest>

using namespace velmoro;
namespace mj = velmoro::messenger_json;
using Json = nlohmann::ordered_json;

namespace {

// Base for resolving relative links in the readers. The expected values in the tables spell out
// this host in full, so changing it here means changing those rows too.
const QUrl kBase(QStringLiteral("https://chat.example.test"));
// Stands for an empty optional in the expected columns. It keeps "no value" apart from an empty
// string: a message without a sender id is expected to give "", while one without a login is
// expected to give this marker.
const QString kNone = QStringLiteral("<none>");

// The ordered JSON type keeps object keys in document order, which the list tests rely on.
// Malformed text makes this parse throw, so broken socket text is tested through parseSocketFrame
// and not through this helper.
Json parsed(const QByteArray &text)
{
    return Json::parse(text.toStdString());
}

QString orNone(const std::optional<QString> &text)
{
    return text.value_or(kNone);
}

// Dates are compared as milliseconds since the epoch, so the expected numbers hold in whatever
// time zone the tests run.
QString millisOrNone(const std::optional<QDateTime> &date)
{
    return date ? QString::number(date->toMSecsSinceEpoch()) : kNone;
}

QString yesNo(bool flag)
{
    return flag ? QStringLiteral("yes") : QStringLiteral("no");
}

// One field of a dialog in text form, so a table names field and value.
QString dialogField(const QByteArray &json, const QString &field)
{
    // Kept in a named local because the reader takes a pointer to the value, and the pointer has
    // to stay valid for the call.
    const Json value = parsed(json);
    const auto dialog = mj::dialogFromJson(&value, kBase);
    // Checked before the field name is looked at, so a row that expects a rejected dialog gets
    // this text whichever field it asks for.
    if (!dialog)
        return QStringLiteral("<no dialog>");
    if (field == QLatin1String("title"))
        return dialog->title();
    if (field == QLatin1String("avatarUrl"))
        return orNone(dialog->avatarUrl());
    if (field == QLatin1String("lastMessage"))
        return dialog->lastMessage();
    if (field == QLatin1String("lastMessageAt"))
        return millisOrNone(dialog->lastMessageAt());
    if (field == QLatin1String("unreadCount"))
        return QString::number(dialog->unreadCount());
    if (field == QLatin1String("companionUserId"))
        return orNone(dialog->companionUserId());
    if (field == QLatin1String("memberCount"))
        return QString::number(dialog->memberCount());
    if (field == QLatin1String("isGroup"))
        return yesNo(dialog->isGroup());
    // Two flags in one text, official first and verified second. A dialog that is verified but not
    // official reads "no/yes".
    if (field == QLatin1String("official"))
        return yesNo(dialog->official()) + QLatin1Char('/') + yesNo(dialog->verified());
    // The pinned message is reduced to its id, which is enough to show that it was read and which
    // one it was.
    if (field == QLatin1String("pinned"))
        return dialog->pinnedMessage() ? dialog->pinnedMessage()->id() : kNone;
    if (field == QLatin1String("id"))
        return QString::number(dialog->id());
    // A misspelt field name in a table ends here. No row expects this text, so the mistake shows
    // up as a failed comparison.
    return QStringLiteral("<unknown field>");
}

// The message counterpart of dialogField: it parses the text, reads one message against kBase and
// renders the named field, with its own marker for a message that was rejected.
QString messageField(const QByteArray &json, const QString &field)
{
    const Json value = parsed(json);
    const auto message = mj::messageFromJson(&value, kBase);
    if (!message)
        return QStringLiteral("<no message>");
    // Both identifiers in one text, message id before the sign and dialog id after it, as in
    // "12@3". A row can then check the two key chains together.
    if (field == QLatin1String("id"))
        return message->id() + QLatin1Char('@') + QString::number(message->dialogId());
    if (field == QLatin1String("userId"))
        return message->userId();
    if (field == QLatin1String("text"))
        return message->text();
    // A message has a date even when its JSON has none, so no marker for a missing value is needed
    // here. messageWithoutTimeIsDatedNow covers that case.
    if (field == QLatin1String("date"))
        return QString::number(message->date().toMSecsSinceEpoch());
    if (field == QLatin1String("fromLogin"))
        return orNone(message->fromLogin());
    if (field == QLatin1String("fromAvatarUrl"))
        return orNone(message->fromAvatarUrl());
    if (field == QLatin1String("clientMessageId"))
        return orNone(message->clientMessageId());
    // The order is edited, deleted, pinned. The rows for flags and for time stamps share this
    // form, so "yes/no/yes" means edited and pinned but not deleted.
    if (field == QLatin1String("flags"))
        return yesNo(message->edited()) + QLatin1Char('/') + yesNo(message->deleted()) + QLatin1Char('/')
               + yesNo(message->pinned());
    if (field == QLatin1String("kind"))
        return toText(message->kind());
    return QStringLiteral("<unknown field>");
}

// Flattens an invite into id, title, icon, inviter and expiry, split by bars. A message that was
// read but carries no usable invite gives "text", which stays distinct from a message that was
// rejected outright.
QString inviteOf(const QByteArray &json)
{
    const Json value = parsed(json);
    const auto message = mj::messageFromJson(&value, kBase);
    if (!message)
        return QStringLiteral("<no message>");
    // Kind and invite data must both be there before the dereference below. An invite payload that
    // fails its checks is expected to leave an ordinary text message behind, not to lose the
    // message.
    if (message->kind() != MessengerMessageKind::gameInvite || !message->gameInvite())
        return QStringLiteral("text");
    const MessengerGameInvite &invite = *message->gameInvite();
    // The arguments are passed in one call, so they are replaced in a single pass. With chained
    // calls, a percent sign and digit inside a title could be taken for a later placeholder.
    return QStringLiteral("%1|%2|%3|%4|%5")
        .arg(invite.inviteId(), invite.gameTitle(), orNone(invite.gameIconUrl()), orNone(invite.inviterLogin()),
             QString::number(invite.expiresAt().toMSecsSinceEpoch()));
}

} // namespace

// Qt Test pairs a slot with the one of the same name ending in _data: the data slot fills a table,
// and the test slot runs once per row and fetches its columns by name. The column types and names
// must therefore agree in both. The first tables fix the rules for single values, and the dialog,
// message and list tests build on them.
class MessengerJsonReadersTest : public QObject {
    Q_OBJECT

private slots:
    // ---- value rules ----

    void textRule_data()
    {
        // Qt Test stores a plain string literal as a QString, so it fits the expected column as it
        // is. The JSON text has to be wrapped in QByteArray by hand to match its column type.
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("trimmed") << QByteArray(R"("  Alice  ")") << "Alice";
        QTest::newRow("blank") << QByteArray(R"("   ")") << kNone;
        // Trimming comes before the test for the word null, and letter case is ignored, so this
        // text counts as no value just like a real JSON null.
        QTest::newRow("null word any case") << QByteArray(R"(" NuLL ")") << kNone;
        // Numbers and booleans are accepted as text. This is what lets an id arrive as 12 or as
        // "12" in the dialog and message rows further down.
        QTest::newRow("integer") << QByteArray("42") << "42";
        QTest::newRow("real") << QByteArray("2.5") << "2.5";
        QTest::newRow("boolean") << QByteArray("true") << "true";
        // Objects and lists have no text form and are expected to give no value, not their JSON
        // source.
        QTest::newRow("object") << QByteArray(R"({"a":1})") << kNone;
        QTest::newRow("list") << QByteArray("[1]") << kNone;
        QTest::newRow("json null") << QByteArray("null") << kNone;
    }

    void textRule()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, expected);
        const Json json = parsed(value);
        QCOMPARE(orNone(mj::textRule(&json)), expected);
    }

    void integerRule_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("integer") << QByteArray("7") << "7";
        // JSON reals are rounded to the nearest integer, so 2.6 becomes 3.
        QTest::newRow("real rounds up") << QByteArray("2.6") << "3";
        // A half goes away from zero, so -2.5 becomes -3. Truncation, or rounding halves to even,
        // would give -2 and fail this row.
        QTest::newRow("half away from zero") << QByteArray("-2.5") << "-3";
        QTest::newRow("text") << QByteArray(R"(" 42 ")") << "42";
        // Text must hold a whole number. "4.4" is refused although the bare JSON real 4.4 would be
        // rounded, so the two forms are not interchangeable.
        QTest::newRow("text real") << QByteArray(R"("4.4")") << kNone;
        QTest::newRow("boolean") << QByteArray("true") << kNone;
        QTest::newRow("object") << QByteArray("{}") << kNone;
        // Far outside the range of a 64-bit integer. The range has to be checked before
        // converting, because converting such a real to an integer is undefined behaviour in C++.
        QTest::newRow("too big") << QByteArray("1e300") << kNone;
    }

    void integerRule()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, expected);
        const Json json = parsed(value);
        const auto number = mj::integerRule(&json);
        QCOMPARE(number ? QString::number(*number) : kNone, expected);
    }

    void flagRule_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("true") << QByteArray("true") << "yes";
        QTest::newRow("false") << QByteArray("false") << "no";
        // Letter case does not matter for the flag words: "YES" is true here and "No" is false a
        // few rows below.
        QTest::newRow("YES") << QByteArray(R"("YES")") << "yes";
        QTest::newRow("text 1") << QByteArray(R"("1")") << "yes";
        QTest::newRow("number 1") << QByteArray("1") << "yes";
        QTest::newRow("number 0") << QByteArray("0") << "no";
        QTest::newRow("No") << QByteArray(R"("No")") << "no";
        // Unlike the text and integer rules, the flag rule does not trim, so a leading blank makes
        // the word unreadable.
        QTest::newRow("untrimmed") << QByteArray(R"(" yes")") << kNone;
        // The integer 1 is a flag but the real 1.0 is not. The number type counts here, not just
        // its value.
        QTest::newRow("real 1.0") << QByteArray("1.0") << kNone;
        QTest::newRow("other word") << QByteArray(R"("y")") << kNone;
        QTest::newRow("object") << QByteArray("{}") << kNone;
    }

    void flagRule()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, expected);
        const Json json = parsed(value);
        // Three outcomes matter: yes, no and unreadable. Callers depend on the third, since an
        // unreadable flag lets the dialog type or a time stamp decide instead.
        const auto flag = mj::flagRule(&json);
        QCOMPARE(flag ? yesNo(*flag) : kNone, expected);
    }

    void timeRule_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("expected");
        // Times are milliseconds since the epoch and follow the integer rule, so digits in text
        // work and 999.6 becomes 1000.
        QTest::newRow("millis") << QByteArray("1700000000000") << "1700000000000";
        QTest::newRow("text") << QByteArray(R"("1000")") << "1000";
        QTest::newRow("real rounded") << QByteArray("999.6") << "1000";
        // Zero means no time, not the start of 1970, and negative numbers are treated the same
        // way.
        QTest::newRow("zero") << QByteArray("0") << kNone;
        QTest::newRow("negative") << QByteArray("-5") << kNone;
        QTest::newRow("iso text") << QByteArray(R"("2024-01-01T00:00:00Z")") << kNone;
        // This number still fits a signed 64-bit integer, whose maximum is about 9.22e18, so the
        // integer rule alone would let it through. Times need an upper bound of their own.
        QTest::newRow("beyond dates") << QByteArray("9000000000000000000") << kNone;
    }

    void timeRule()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, expected);
        const Json json = parsed(value);
        const auto date = mj::timeRule(&json);
        QCOMPARE(millisOrNone(date), expected);
        // Two dates can be equal in milliseconds and still differ in time specification, so the
        // comparison above cannot show that the result is in local time.
        if (date)
            QCOMPARE(date->timeSpec(), Qt::LocalTime);
    }

    void addressRule_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("https") << QByteArray("\"https://img.test/a.png\"") << "https://img.test/a.png";
        // Blanks are trimmed and the scheme and host come back in lower case, while the path keeps
        // its own spelling.
        QTest::newRow("scheme any case") << QByteArray("\" HTTP://Img.test/a \"") << "http://img.test/a";
        // Just http and https are accepted. This row and the next two show other schemes giving no
        // address at all, and not being resolved against the base.
        QTest::newRow("ftp") << QByteArray("\"ftp://img.test/a.png\"") << kNone;
        QTest::newRow("javascript") << QByteArray("\"javascript:alert(1)\"") << kNone;
        QTest::newRow("file") << QByteArray("\"file:///etc/passwd\"") << kNone;
        // Relative text is resolved against the base address, with or without a leading slash.
        QTest::newRow("relative") << QByteArray(R"("avatars/1.png")") << "https://chat.example.test/avatars/1.png";
        QTest::newRow("rooted") << QByteArray(R"("/a/b.png")") << "https://chat.example.test/a/b.png";
        // The bracket of the IPv6 host is not closed, so the address cannot be parsed and is
        // expected to give no value.
        QTest::newRow("unparsable") << QByteArray("\"http://[::1\"") << kNone;
        QTest::newRow("null word") << QByteArray(R"("null")") << kNone;
        // An object is refused here even when it holds a good address. Looking inside objects is
        // the job of imageRule.
        QTest::newRow("object") << QByteArray("{\"url\":\"https://img.test/a\"}") << kNone;
        QTest::newRow("list") << QByteArray("[\"https://img.test/a\"]") << kNone;
    }

    void addressRule()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, expected);
        const Json json = parsed(value);
        QCOMPARE(orNone(mj::addressRule(&json, kBase)), expected);
    }

    void imageRule_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("text") << QByteArray(R"("x.png")") << "https://chat.example.test/x.png";
        // The thumbnail comes first in the document, yet the original wins: the order of
        // preference is fixed by the reader, not by the order of keys.
        QTest::newRow("original first") << QByteArray(R"({"thumbnailUrl":"t.png","originalUrl":"o.png"})")
                                        << "https://chat.example.test/o.png";
        // A null counts as an absent key, so the search goes on. A value that is present but
        // refused behaves differently, as the next rows show.
        QTest::newRow("null original skipped")
            << QByteArray(R"({"originalUrl":null,"url":"u.png"})") << "https://chat.example.test/u.png";
        // The refused original ends the search among the original keys, but the thumbnail keys
        // form a separate group that is still tried. Its relative path then resolves against the
        // base.
        QTest::newRow("ftp original then relative thumbnail")
            << QByteArray("{\"originalUrl\":\"ftp://x/o.png\",\"thumbnailUrl\":\"thumbs/t.png\"}")
            << "https://chat.example.test/thumbs/t.png";
        // A rejected original stops its chain: "original" is not looked at.
        QTest::newRow("rejected stops the chain")
            << QByteArray("{\"originalUrl\":\"ftp://x/o.png\",\"original\":\"https://img.test/b\"}") << kNone;
        QTest::newRow("preview last") << QByteArray("{\"previewUrl\":\"https://img.test/p\"}") << "https://img.test/p";
        QTest::newRow("empty object") << QByteArray("{}") << kNone;
    }

    void imageRule()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, expected);
        const Json json = parsed(value);
        QCOMPARE(orNone(mj::imageRule(&json, kBase)), expected);
    }

    // ---- dialogs ----

    void dialogOfIdAlone()
    {
        const Json json = parsed(R"({"dialogId":7})");
        const auto dialog = mj::dialogFromJson(&json, kBase);
        // QVERIFY leaves the test function when it fails, so the dereferences below are not
        // reached with an empty optional.
        QVERIFY(dialog);
        QCOMPARE(dialog->id(), qint64(7));
        // With no usable name the title is built from the id, so a dialog has something to show.
        // The other fields here are expected to be empty, zero or false.
        QCOMPARE(dialog->title(), QStringLiteral("Dialog #7"));
        QCOMPARE(dialog->description(), QString());
        QCOMPARE(dialog->lastMessage(), QString());
        QVERIFY(!dialog->lastMessageAt());
        QCOMPARE(dialog->unreadCount(), 0);
        QVERIFY(!dialog->isGroup());
        QVERIFY(dialog->members().isEmpty());
        QCOMPARE(dialog->memberCount(), 0);
        QVERIFY(!dialog->verified());
        QVERIFY(!dialog->official());
        QVERIFY(!dialog->canManage());
        QVERIFY(!dialog->avatarUrl());
        QVERIFY(!dialog->companionUserId());
        QVERIFY(!dialog->pinnedMessage());
        QVERIFY(!dialog->createdBy());
    }

    void dialogKeyChains_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        // Key chains take the first key that is present and not null. With 3 under "id" and 9
        // under "dialogId", the result is 3.
        QTest::newRow("id first key") << QByteArray(R"({"id":3,"dialogId":9})") << "id"
                                      << "3";
        // The first key is present but unreadable, and that ends the chain: the good 9 behind it
        // is not used and the dialog is rejected. The null in the next row does not end it.
        QTest::newRow("unreadable id stops") << QByteArray(R"({"id":"x","dialogId":9})") << "id"
                                             << "<no dialog>";
        QTest::newRow("null id skipped") << QByteArray(R"({"id":null,"dialogId":9})") << "id"
                                         << "9";
        // A dialog id must be above zero. A zero or negative id rejects the whole dialog, so later
        // code can rely on a positive one.
        QTest::newRow("id zero") << QByteArray(R"({"id":0})") << "id"
                                 << "<no dialog>";
        QTest::newRow("id negative") << QByteArray(R"({"id":-4})") << "id"
                                     << "<no dialog>";
        QTest::newRow("not an object") << QByteArray("[1]") << "id"
                                       << "<no dialog>";

        QTest::newRow("title first") << QByteArray(R"({"id":1,"title":"A","name":"B"})") << "title"
                                     << "A";
        QTest::newRow("title from name") << QByteArray(R"({"id":1,"name":"B","dialogTitle":"C"})") << "title"
                                         << "B";
        // The blank title ends the dialog's own title keys, so "name" is not read. The search then
        // moves on to the member, whose login is used.
        QTest::newRow("blank title, member login")
            << QByteArray(R"({"id":1,"title":"  ","name":"B","member":{"login":"alice"}})") << "title"
            << "alice";
        QTest::newRow("member real name first")
            << QByteArray(R"({"id":1,"member":{"realName":"Al","login":"alice"}})") << "title"
            << "Al";
        QTest::newRow("companion stands in") << QByteArray(R"({"id":1,"user":{"login":"bob"}})") << "title"
                                             << "bob";
        // A member that is not an object is passed over and the companion keys are tried, so a bad
        // member does not cost the dialog its title.
        QTest::newRow("member not an object")
            << QByteArray(R"({"id":1,"member":"x","companion":{"login":"bob"}})") << "title"
            << "bob";
        // The number under "userInfo" is present, so it ends the companion chain before "user" is
        // reached. No name is left, and the title falls back to the id.
        QTest::newRow("companion chain stops")
            << QByteArray(R"({"id":1,"userInfo":7,"user":{"login":"bob"}})") << "title"
            << "Dialog #1";

        // "unread" comes before "unreadCount" and follows the integer rule, so 2.6 gives 3 and the
        // 9 is ignored.
        QTest::newRow("unread rounded") << QByteArray(R"({"id":1,"unread":2.6,"unreadCount":9})") << "unreadCount"
                                        << "3";
        // Unreadable text ends the chain here as well. The count becomes its default of 0, not the
        // 9 under the next key.
        QTest::newRow("unread unreadable") << QByteArray(R"({"id":1,"unread":"x","unreadCount":9})") << "unreadCount"
                                           << "0";
        QTest::newRow("new messages") << QByteArray(R"({"id":1,"newMessages":"4"})") << "unreadCount"
                                      << "4";

        QTest::newRow("companion id") << QByteArray(R"({"id":1,"companionUserId":"u2","member":{"userId":"u3"}})")
                                      << "companionUserId"
                                      << "u2";
        QTest::newRow("companion id of member")
            << QByteArray(R"({"id":1,"member":{"userId":"u3"}})") << "companionUserId"
            << "u3";
        // The blank text counts as present, so neither later keys nor the member's id are used.
        // The member is a fallback for a key that is absent, as in the row above, not for a blank
        // one.
        QTest::newRow("blank userId2 stops")
            << QByteArray(R"({"id":1,"userId2":" ","member":{"userId":"u3"}})") << "companionUserId" << kNone;

        QTest::newRow("avatar of member")
            << QByteArray(R"({"id":1,"member":{"avatar":{"url":"m.png"}}})") << "avatarUrl"
            << "https://chat.example.test/m.png";
        QTest::newRow("own avatar first")
            << QByteArray("{\"id\":1,\"avatarUrl\":\"https://img.test/d\",\"member\":{\"avatar\":\"m.png\"}}")
            << "avatarUrl"
            << "https://img.test/d";

        QTest::newRow("last message text")
            << QByteArray(R"({"id":1,"lastMessage":"plain","text":"other"})") << "lastMessage"
            << "plain";
        // A blank last message does not end the search, and the next text key is read. This
        // differs from the title, where a blank value kept "name" from being used.
        QTest::newRow("blank last message")
            << QByteArray(R"({"id":1,"lastMessage":" ","lastMessageText":"t2"})") << "lastMessage"
            << "t2";
        // The last message may be plain text or a whole message object. An object goes through the
        // message rules, and so needs both ids before its text can be used.
        QTest::newRow("embedded last message")
            << QByteArray(R"({"id":1,"lastMessage":{"id":"m","dialogId":1,"text":"hi","mills":1000}})") << "lastMessage"
            << "hi";
        QTest::newRow("embedded date") << QByteArray(
            R"({"id":1,"message":{"id":"m","dialogId":1,"text":"hi","mills":1000}})")
                                       << "lastMessageAt"
                                       << "1000";
        // A time given by the dialog itself beats the one inside the embedded message, so 5000 is
        // expected and not 1000.
        QTest::newRow("own time first") << QByteArray(
            R"({"id":1,"lastMessageMills":5000,"lastMessage":{"id":"m","dialogId":1,"mills":1000}})")
                                        << "lastMessageAt"
                                        << "5000";
        // With no last message at all, the pinned one supplies the time.
        QTest::newRow("pinned stands in for the last message")
            << QByteArray(R"({"id":1,"pinnedMessage":{"id":"p","dialogId":1,"text":"pin","mills":3000}})")
            << "lastMessageAt"
            << "3000";
        // A last message given as plain text still counts as a last message. It has no time of its
        // own, and the pinned message's 3000 is not borrowed for it.
        QTest::newRow("text last message hides pinned")
            << QByteArray(R"({"id":1,"lastMessage":"x","pinnedMessage":{"id":"p","dialogId":1,"mills":3000}})")
            << "lastMessageAt" << kNone;
        QTest::newRow("pinned message") << QByteArray(R"({"id":1,"pinnedMessage":{"messageId":"p","dialogId":1}})")
                                        << "pinned"
                                        << "p";

        // A given count wins over the length of the list, 12 against one listed member, so the
        // list may be just a part of the membership.
        QTest::newRow("member count given")
            << QByteArray(R"({"id":1,"memberCount":"12","members":[{"userId":"a"}]})") << "memberCount"
            << "12";
        // Members may come as an object, whose values are then read like a list. The entry without
        // an id is dropped before counting, which leaves 2 of 3.
        QTest::newRow("member count counted")
            << QByteArray(R"({"id":1,"members":{"x":{"userId":"a"},"y":{"id":"b"},"z":{}}})") << "memberCount"
            << "2";
    }

    void dialogKeyChains()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        QCOMPARE(dialogField(json, field), expected);
    }

    void dialogKinds_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        // Official implies verified, whichever way the dialog became official: by its type, by its
        // own flag or by its member's flag. The "verified only" row shows that the reverse does
        // not hold.
        QTest::newRow("type official in capitals") << QByteArray(R"({"id":1,"type":"OFFICIAL"})") << "official"
                                                   << "yes/yes";
        QTest::newRow("official flag text") << QByteArray(R"({"id":1,"official":"1"})") << "official"
                                            << "yes/yes";
        QTest::newRow("official member") << QByteArray(R"({"id":1,"member":{"official":true}})") << "official"
                                         << "yes/yes";
        QTest::newRow("verified only") << QByteArray(R"({"id":1,"verified":"yes"})") << "official"
                                       << "no/yes";
        QTest::newRow("neither") << QByteArray(R"({"id":1,"official":false,"verified":"no"})") << "official"
                                 << "no/no";
        QTest::newRow("group by type") << QByteArray(R"({"id":1,"type":"Group"})") << "isGroup"
                                       << "yes";
        // A readable flag is final even when the type says otherwise. Just an absent or unreadable
        // flag, as in the next row, leaves the choice to the type.
        QTest::newRow("flag wins over type") << QByteArray(R"({"id":1,"isGroup":"no","type":"group"})") << "isGroup"
                                             << "no";
        QTest::newRow("unreadable flag, type decides")
            << QByteArray(R"({"id":1,"isGroup":"maybe","type":"group"})") << "isGroup"
            << "yes";
        QTest::newRow("direct") << QByteArray(R"({"id":1,"type":"direct"})") << "isGroup"
                                << "no";
    }

    void dialogKinds()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        QCOMPARE(dialogField(json, field), expected);
    }

    void members()
    {
        // Eight entries with different faults, in one dialog because ownership and administration
        // also depend on "createdBy" and "adminIds" outside the list.
        const Json json = parsed(R"({"id":1,"createdBy":"owner","adminIds":["adm", 5, null, " "],
            "members":[{"userId":"owner","login":"Olga"},
                       {"id":"adm","realName":"Adam","avatar":{"thumbnail":"a.png"}},
                       {"userId":"5","isAdmin":"true"},
                       {"userId":"solo","isOwner":true},
                       {"login":"nobody"}, "text", 12,
                       {"userId":"plain","login":"  "}]})");
        const auto dialog = mj::dialogFromJson(&json, kBase);
        QVERIFY(dialog);
        // The number 5 becomes text, while the null and the blank text are dropped.
        QCOMPARE(dialog->adminIds(), (QStringList{"adm", "5"}));
        QCOMPARE(dialog->createdBy(), std::optional<QString>(QStringLiteral("owner")));
        const QList<MessengerMember> &members = dialog->members();
        // Three of the eight entries have no user id: the one with just a login, the text and the
        // number. They are skipped without affecting their neighbours, which leaves five.
        QCOMPARE(members.size(), 5);
        QStringList described;
        for (const MessengerMember &member : members)
            described << QStringLiteral("%1:%2:%3:%4:%5")
                             .arg(member.userId(), member.name(), orNone(member.avatarUrl()), yesNo(member.isOwner()),
                                  yesNo(member.isAdmin()));
        // The first member has no flags and is not in the admin list, yet counts as owner and
        // administrator because "createdBy" names it. The name is the real name or login, and the
        // user id when neither is usable, as for the blank login in the last entry.
        QCOMPARE(described, (QStringList{
                                "owner:Olga:<none>:yes:yes",
                                "adm:Adam:https://chat.example.test/a.png:no:yes",
                                "5:5:<none>:no:yes",       // listed by its number and flagged
                                "solo:solo:<none>:yes:no", // an owner flag alone makes no administrator
                                "plain:plain:<none>:no:no",
                            }));
    }

    // ---- messages ----

    void messageKeyChains_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        // "id" comes before "messageId", and its number is turned into text. Message ids are text
        // while dialog ids are integers, which is why 3.2 in the next row becomes 3.
        QTest::newRow("ids") << QByteArray(R"({"id":12,"messageId":"x","dialogId":"3"})") << "id"
                             << "12@3";
        QTest::newRow("message id") << QByteArray(R"({"messageId":"m9","dialogId":3.2})") << "id"
                                    << "m9@3";
        // A message needs both ids. Without a dialog id it could not be placed in a conversation,
        // so it is rejected.
        QTest::newRow("no dialog id") << QByteArray(R"({"id":"m"})") << "id"
                                      << "<no message>";
        // The blank id is present and ends the chain, so the good "messageId" is not used and the
        // message is rejected.
        QTest::newRow("blank id") << QByteArray(R"({"id":" ","messageId":"m","dialogId":1})") << "id"
                                  << "<no message>";
        QTest::newRow("not an object") << QByteArray(R"("m")") << "id"
                                       << "<no message>";

        QTest::newRow("from user id") << QByteArray(R"({"id":"m","dialogId":1,"fromUserId":"u1","userId":"u2"})")
                                      << "userId"
                                      << "u1";
        QTest::newRow("sender user id") << QByteArray(R"({"id":"m","dialogId":1,"sender":{"userId":"u3"}})") << "userId"
                                        << "u3";
        // A missing sender does not reject the message. The user id is then an empty string, not
        // an empty optional, so callers must test for emptiness.
        QTest::newRow("no user id") << QByteArray(R"({"id":"m","dialogId":1})") << "userId"
                                    << "";
        QTest::newRow("text trimmed") << QByteArray(R"({"id":"m","dialogId":1,"text":"  hi  "})") << "text"
                                      << "hi";
        QTest::newRow("text null word") << QByteArray(R"({"id":"m","dialogId":1,"text":"NULL"})") << "text"
                                        << "";

        QTest::newRow("mills first") << QByteArray(R"({"id":"m","dialogId":1,"mills":2000,"createdAt":1000})") << "date"
                                     << "2000";
        QTest::newRow("date text") << QByteArray(R"({"id":"m","dialogId":1,"date":"3000"})") << "date"
                                   << "3000";

        QTest::newRow("from login") << QByteArray(R"({"id":"m","dialogId":1,"fromLogin":"al","user":{"login":"b"}})")
                                    << "fromLogin"
                                    << "al";
        QTest::newRow("sender login") << QByteArray(R"({"id":"m","dialogId":1,"fromUser":{"login":"b"}})")
                                      << "fromLogin"
                                      << "b";
        // A blank login ends the search and the sender object is not asked. Compare the avatar two
        // rows below, where a refused address does fall back to the sender.
        QTest::newRow("blank login stops")
            << QByteArray(R"({"id":"m","dialogId":1,"fromLogin":" ","fromUser":{"login":"b"}})") << "fromLogin"
            << kNone;
        QTest::newRow("avatar address") << QByteArray(
            R"({"id":"m","dialogId":1,"fromAvatarUrl":"f.png","fromUser":{"avatar":"s.png"}})")
                                        << "fromAvatarUrl"
                                        << "https://chat.example.test/f.png";
        // The ftp address is refused, and the image inside the sender object is used instead. A
        // bad link here does not hide a good one.
        QTest::newRow("rejected avatar, sender image") << QByteArray(
            "{\"id\":\"m\",\"dialogId\":1,\"fromAvatarUrl\":\"ftp://x/f\",\"fromUser\":{\"avatar\":\"s.png\"}}")
                                                       << "fromAvatarUrl"
                                                       << "https://chat.example.test/s.png";
        QTest::newRow("client id") << QByteArray(R"({"id":"m","dialogId":1,"clientMessageId":" c-1 "})")
                                   << "clientMessageId"
                                   << "c-1";

        QTest::newRow("flags") << QByteArray(R"({"id":"m","dialogId":1,"edited":"yes","deleted":0,"pinned":true})")
                               << "flags"
                               << "yes/no/yes";
        // Time stamps can stand in for the flags. A stamp above zero means yes, so 5 and "9" set
        // their flags, and 0 leaves "deleted" off.
        QTest::newRow("stamps") << QByteArray(R"({"id":"m","dialogId":1,"editedAt":5,"deletedAt":0,"pinnedAt":"9"})")
                                << "flags"
                                << "yes/no/yes";
        // An explicit false is a readable flag and outranks the stamp, so an edit time alone
        // cannot turn it back on.
        QTest::newRow("flag wins over stamp")
            << QByteArray(R"({"id":"m","dialogId":1,"edited":false,"editedAt":5})") << "flags"
            << "no/no/no";
        QTest::newRow("unreadable flag, stamp decides")
            << QByteArray(R"({"id":"m","dialogId":1,"edited":"maybe","editedAt":5})") << "flags"
            << "yes/no/no";
    }

    void messageKeyChains()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        QCOMPARE(messageField(json, field), expected);
    }

    void messageWithoutTimeIsDatedNow()
    {
        // In the second text "mills" is 0, which is present but no valid time. It ends the chain,
        // so the 5 under "createdAt" is not used and the message gets the current time.
        for (const QByteArray &json : {QByteArray(R"({"id":"m","dialogId":1})"),
                                       QByteArray(R"({"id":"m","dialogId":1,"mills":0,"createdAt":5})"),
                                       QByteArray(R"({"id":"m","dialogId":1,"mills":-7})")}) {
            // The clock is read before and after the call, and the date must lie between the two,
            // so the test does not depend on how fast it runs. A rejected message would give
            // marker text, which converts to 0 and fails the lower bound.
            const qint64 before = QDateTime::currentMSecsSinceEpoch();
            const qint64 date = messageField(json, QStringLiteral("date")).toLongLong();
            QVERIFY2(date >= before && date <= QDateTime::currentMSecsSinceEpoch(), json.constData());
        }
    }

    void gameInvites_data()
    {
        // Surrogate pairs: a length counts UTF-16 units.
        const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
        // The emoji takes two UTF-16 units and four UTF-8 bytes. Repeated 64 times it is 128 units
        // but 256 bytes, so counting bytes would wrongly refuse it. Repeated 65 times it is 130
        // units but 65 code points, so counting code points would wrongly accept it.
        const QByteArray id128 = emoji.repeated(64).toUtf8();
        const QByteArray id130 = emoji.repeated(65).toUtf8();
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("expected");
        // Wraps a payload in a valid message, so a row varies just the invite. The extra text goes
        // in front of the payload key and must bring its own trailing comma, or the JSON will not
        // parse.
        const auto invite = [](const QByteArray &payload, const QByteArray &extra = {}) -> QByteArray {
            return QByteArray(R"({"id":"m","dialogId":1,"messageType":"GAME_INVITE","fromLogin":"host",)") + extra
                   + R"("payload":)" + payload + "}";
        };
        QTest::newRow("full") << invite(R"({"inviteId":"i1","gameId":"g","gameTitle":" Sky ","expiresAt":5000,
                                             "gameIconUrl":"icons/g.png","inviterLogin":"al"})")
                              << "i1|Sky|https://chat.example.test/icons/g.png|al|5000";
        // Version 1 may be written as text, "gameName" stands in for "gameTitle", and the expiry
        // is taken from the message when the payload has none. The inviter stays empty: the
        // message's "fromLogin" is not copied into the invite.
        QTest::newRow("game name, expiry of the message")
            << invite(R"({"schemaVersion":"1","inviteId":"i1","gameId":"g","gameName":"Sky"})", R"("expiresAt":7000,)")
            << "i1|Sky|<none>|<none>|7000";
        // An unsupported schema version turns the message into plain text, while a payload without
        // a version, as in the first row, is accepted.
        QTest::newRow("schema 2") << invite(R"({"schemaVersion":2,"inviteId":"i","gameId":"g","gameTitle":"S",
                                                "expiresAt":5000})")
                                  << "text";
        // Neither the payload nor the message has an expiry here, so there is no invite. An invite
        // must have an end time.
        QTest::newRow("no expiry") << invite(R"({"inviteId":"i","gameId":"g","gameTitle":"S"})") << "text";
        QTest::newRow("no game id") << invite(R"({"inviteId":"i","gameTitle":"S","expiresAt":5000})") << "text";
        QTest::newRow("payload not an object") << invite(R"("i")") << "text";
        QTest::newRow("id of 128 units") << invite(R"({"inviteId":")" + id128
                                                   + R"(","gameId":"g","gameTitle":"S","expiresAt":5000})")
                                         << QString::fromUtf8(id128) + "|S|<none>|<none>|5000";
        QTest::newRow("id of 130 units") << invite(R"({"inviteId":")" + id130
                                                   + R"(","gameId":"g","gameTitle":"S","expiresAt":5000})")
                                         << "text";
        QTest::newRow("game id of 65") << invite(R"({"inviteId":"i","gameId":")" + QByteArray(65, 'g')
                                                 + R"(","gameTitle":"S","expiresAt":5000})")
                                       << "text";
        QTest::newRow("title of 161") << invite(R"({"inviteId":"i","gameId":"g","gameTitle":")" + QByteArray(161, 't')
                                                + R"(","expiresAt":5000})")
                                      << "text";
        // The length is measured after trimming. The raw title has 164 units, 160 of them left
        // after the blanks go, and that is accepted, while 161 letters in the row above are
        // refused.
        QTest::newRow("title of 160 after trim") << invite(R"({"inviteId":"i","gameId":"g","gameTitle":"  )"
                                                           + QByteArray(160, 't') + R"(  ","expiresAt":5000})")
                                                 << "i|" + QString(160, QLatin1Char('t')) + "|<none>|<none>|5000";
        // The type may also come under "kind", and its letter case does not matter: this row uses
        // lower case where the helper above uses capitals.
        QTest::newRow("kind key") << QByteArray(R"({"id":"m","dialogId":1,"kind":"game_invite","payload":{
                                        "inviteId":"i","gameId":"g","gameTitle":"S","expiresAt":5000}})")
                                  << "i|S|<none>|<none>|5000";
        // A complete invite payload is ignored unless the message type asks for it, so the payload
        // alone cannot change the kind of a message.
        QTest::newRow("other type ignores payload")
            << QByteArray(R"({"id":"m","dialogId":1,"messageType":"text","payload":{
                   "inviteId":"i","gameId":"g","gameTitle":"S","expiresAt":5000}})")
            << "text";
    }

    void gameInvites()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        QCOMPARE(inviteOf(json), expected);
    }

    void invitePreviewNamesTheInviter()
    {
        // The payload names no inviter, so the login in the preview has to come from the message's
        // "fromLogin".
        const Json json = parsed(R"({"id":"m","dialogId":1,"messageType":"game_invite","fromLogin":"host","payload":
            {"inviteId":"i","gameId":"g","gameTitle":"Sky","expiresAt":5000}})");
        const auto message = mj::messageFromJson(&json, kBase);
        QVERIFY(message);
        QCOMPARE(message->previewText(), QStringLiteral("host приглашает в Sky"));
    }

    // ---- lists ----

    void dialogListsKeepDocumentOrder_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("expected");
        // Entries that are not readable dialogs, here the text and the id 0, are left out, and the
        // rest keep their places. Dialogs are not sorted by id.
        QTest::newRow("list") << QByteArray(R"([{"id":3},{"id":1},"x",{"id":0},{"id":2}])") << "3,1,2";
        // The keys are out of alphabetical order on purpose. A JSON type that sorts its keys would
        // give 9,7,5 and fail this row.
        QTest::newRow("object keeps its key order")
            << QByteArray(R"({"z":{"id":5},"a":{"id":9},"m":{"dialogId":"7"}})") << "5,9,7";
        QTest::newRow("neither") << QByteArray(R"("dialogs")") << "";
    }

    void dialogListsKeepDocumentOrder()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        const Json value = parsed(json);
        QStringList ids;
        for (const MessengerDialog &dialog : mj::dialogsFromJson(&value, kBase))
            ids << QString::number(dialog.id());
        QCOMPARE(ids.join(QLatin1Char(',')), expected);
    }

    void messageListsAreSortedOldestFirst_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("expected");
        QTest::newRow("by date") << QByteArray(R"([{"id":"c","dialogId":1,"mills":3000},
                                                  {"id":"a","dialogId":1,"mills":1000},
                                                  {"id":"b","dialogId":1,"mills":2000}])")
                                 << "a,b,c";
        // The two messages dated 1000 must stay in the order they came, y before x, so the sort
        // has to be stable. An unstable sort could swap them.
        QTest::newRow("ties keep input order") << QByteArray(R"([{"id":"y","dialogId":1,"mills":1000},
                                                                 {"id":"x","dialogId":1,"mills":1000},
                                                                 {"id":"w","dialogId":1,"mills":500}])")
                                               << "w,y,x";
        // A message without a time is dated at the moment of reading, so it sorts after the one
        // dated 1000. The third entry has no dialog id and is dropped.
        QTest::newRow("undated is newest") << QByteArray(R"({"k1":{"id":"now","dialogId":1},
                                                             "k2":{"id":"old","dialogId":1,"mills":1000},
                                                             "k3":{"id":"bad"}})")
                                           << "old,now";
    }

    void messageListsAreSortedOldestFirst()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        const Json value = parsed(json);
        QStringList ids;
        for (const MessengerMessage &message : mj::messagesFromJson(&value, kBase))
            ids << message.id();
        QCOMPARE(ids.join(QLatin1Char(',')), expected);
    }

    // ---- frames and replies ----

    void socketPayloads()
    {
        // A frame with the message and the dialog each under its own key. Both readers take the
        // same frame and pick out their own part.
        const Json nested = parsed(R"({"type":"message/notify","message":{"id":"m1","dialogId":5,"text":"hi"},
                                       "dialog":{"id":5,"title":"Five"}})");
        QCOMPARE(mj::messageFromSocketPayload(nested, kBase)->id(), QStringLiteral("m1"));
        QCOMPARE(mj::dialogFromSocketPayload(nested, kBase)->title(), QStringLiteral("Five"));

        // The message fields at the top of the frame.
        const Json flat = parsed(R"({"type":"message/edited","id":"m2","dialogId":5,"text":"edited"})");
        const auto message = mj::messageFromSocketPayload(flat, kBase);
        QVERIFY(message);
        QCOMPARE(message->text(), QStringLiteral("edited"));
        // The frame's top-level fields can be read as a message but not as a dialog. A dialog is
        // looked for under its own key, so a message id is not mistaken for a dialog id.
        QVERIFY(!mj::dialogFromSocketPayload(flat, kBase));

        // An unreadable "message" falls back to the frame itself.
        const Json fallback = parsed(R"({"message":{"text":"no ids"},"id":"m3","dialogId":2})");
        // The inner object has no ids and cannot be a message, so the ids at the top of the frame
        // decide, giving "m3".
        QCOMPARE(mj::messageFromSocketPayload(fallback, kBase)->id(), QStringLiteral("m3"));
        QVERIFY(!mj::messageFromSocketPayload(parsed(R"({"type":"ping"})"), kBase));
    }

    void requireDialog()
    {
        QCOMPARE(mj::requireDialog(parsed(R"({"dialog":{"id":4}})"), kBase).id(), qint64(4));
        // The dialog must be a readable object under "dialog". An empty reply, a zero id, a list
        // around the dialog and a bare dialog at the top level all count as missing.
        const QStringList missing{R"({})", R"({"dialog":{"id":0}})", R"({"dialog":[{"id":4}]})", R"({"id":4})"};
        for (const QString &reply : missing) {
            try {
                // The caller's own text is passed in and must come back in the exception. If
                // nothing is thrown, the next line fails the test and prints the reply that was
                // wrongly accepted.
                mj::requireDialog(parsed(reply.toUtf8()), kBase, QStringLiteral("Official dialog was not returned."));
                QFAIL(qPrintable(reply));
            } catch (const MessengerApiException &error) {
                QCOMPARE(error.message(), QStringLiteral("Official dialog was not returned."));
            }
        }
    }

    // ---- hostile input ----

    void socketFramesParseBounded_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<bool>("read");
        QTest::newRow("object") << QStringLiteral(R"({"type":"ping"})") << true;
        // A frame must be an object at the top level. A list is refused even when it holds a
        // well-formed frame.
        QTest::newRow("array") << QStringLiteral(R"([{"type":"ping"}])") << false;
        QTest::newRow("not json") << QStringLiteral("{type: ping}") << false;
        // The text must end with the object. A good object followed by something else is refused
        // as a whole, not read up to the extra bytes.
        QTest::newRow("trailing bytes") << QStringLiteral(R"({"type":"ping"} x)") << false;
        QTest::newRow("empty") << QString() << false;
        // Two hundred thousand open brackets. The parser must come back with no value, not run out
        // of stack or let an exception escape.
        QTest::newRow("deeply nested") << QStringLiteral(R"({"a":)") + QString(200000, QLatin1Char('[')) << false;
        // Sixty closed lists inside the outer object make 61 levels, which must still be read.
        // Lowering the depth limit below that breaks this row.
        QTest::newRow("nested just inside the bound") << QStringLiteral(R"({"a":)") + QString(60, QLatin1Char('['))
                                                             + QString(60, QLatin1Char(']')) + QLatin1Char('}')
                                                      << true;
    }

    void socketFramesParseBounded()
    {
        QFETCH(QString, frame);
        QFETCH(bool, read);
        QCOMPARE(mj::parseSocketFrame(frame).has_value(), read);
    }

    void wrongTypesGiveDefaultsNotCrashes()
    {
        // Every known key with a value of the wrong kind.
        const Json dialogJson = parsed(R"({"id":{"x":1},"dialogId":[1]})");
        QVERIFY(!mj::dialogFromJson(&dialogJson, kBase));
        // The id is kept readable, as text, so the dialog is accepted and the defaults of the
        // other fields can be seen. With a bad id the whole dialog would be rejected, as just
        // above.
        const Json odd = parsed(R"({"id":"9","title":[],"name":{},"avatar":[["a"]],"members":"many",
            "adminIds":{"a":[1],"b":"x"},"createdBy":{},"lastMessage":[1,2],"message":true,"pinnedMessage":"p",
            "member":[],"userInfo":42,"official":{},"verified":[],"isGroup":{},"type":[],"unread":"lots",
            "lastMessageTime":"soon","memberCount":{},"canManage":"sure","userId2":[],"description":{}})");
        const auto dialog = mj::dialogFromJson(&odd, kBase);
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Dialog #9"));
        // Admin ids may come as an object, whose values are then read. The list under "a" has no
        // text form and is dropped, and "x" stays.
        QCOMPARE(dialog->adminIds(), QStringList{QStringLiteral("x")});
        QVERIFY(dialog->members().isEmpty());
        QCOMPARE(dialog->lastMessage(), QString());
        QVERIFY(!dialog->lastMessageAt());
        QVERIFY(!dialog->avatarUrl());
        QVERIFY(!dialog->pinnedMessage());
        QCOMPARE(dialog->unreadCount(), 0);
        QVERIFY(!dialog->official() && !dialog->verified() && !dialog->isGroup() && !dialog->canManage());

        const Json message = parsed(R"({"id":"m","dialogId":1,"text":{"a":"b"},"fromUser":[1],"mills":{},
            "messageType":["game_invite"],"payload":{"inviteId":[]},"edited":[],"editedAt":{}})");
        // The value is written back to text because messageField parses its own input. An empty
        // result also proves that the message was accepted, since a rejected one would give its
        // marker text.
        QCOMPARE(messageField(QByteArray::fromStdString(message.dump()), QStringLiteral("text")), QString());
        // A null pointer stands for an absent value. The readers must accept it and give no
        // message or an empty list, so callers can pass on the result of a failed key lookup.
        QVERIFY(!mj::messageFromJson(nullptr, kBase));
        QVERIFY(mj::membersFromJson(nullptr, {}, std::nullopt, kBase).isEmpty());
    }

    void deepValuesAreNotWalked()
    {
        // A value built in memory far deeper than any parse would allow: the readers look a fixed few levels down.
        Json deep = Json::object();
        // Each round wraps the value so far in a new object, from the inside out. Moving it keeps
        // the cost of a round constant, where copying would walk the whole nesting again each
        // time.
        for (int level = 0; level < 5000; ++level) {
            Json outer = Json::object();
            // Both ids are set on each level, so each one can be read as a dialog and as a
            // message. Nothing in the data would stop a reader that followed "lastMessage" all the
            // way down.
            outer["id"] = 1;
            outer["dialogId"] = 1;
            outer["lastMessage"] = std::move(deep);
            deep = std::move(outer);
        }
        const auto dialog = mj::dialogFromJson(&deep, kBase);
        QVERIFY(dialog);
        // There is no "message" key, so the outermost object itself is read as the message, with
        // its two ids making it acceptable.
        QVERIFY(mj::messageFromSocketPayload(deep, kBase));
    }
};

// The tests need no window system, so this main sets up a core application without the GUI. The
// moc file is included below because the class with Q_OBJECT is defined in this source file and
// not in a header.
QTEST_GUILESS_MAIN(MessengerJsonReadersTest)
#include "test_messenger_json_readers.moc"
