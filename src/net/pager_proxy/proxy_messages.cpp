/*
 * Turns the proxy's structs into `NetMsg` bodies and back. An encoder starts a message of the
 * given or fixed type and appends the fields one after another; its decoder reads them in the same
 * order through a `NetMsgReader`. No field names or tags are written, so the order and width of
 * the fields in a pair must change together. Nothing is kept between calls. No decoder rejects a
 * message of another type: the caller picks the decoder by the type, and for `kFriendCheck` by the
 * direction as well.
 */
#include "net/pager_proxy/proxy_messages.h"

namespace orvak {

// Writes the whole report, with the tail fields that the decoder treats as optional. The limits on
// `n5` and `n6` are not applied here but by the reader: an `n5` of 3 is sent as it is and ignored
// on arrival.
NetMsg EncodeLocationReport(const LocationReport& report) {
    NetMsg message(ProxyMsg::kLocationReport);
    for (const std::string* text : {&report.t1, &report.t2, &report.t3, &report.t4, &report.t5, &report.t6}) {
        message.PutString(*text);
    }
    message.PutByte(report.b1);
    message.PutByte(report.b2);
    message.PutLong(report.n1);
    message.PutLong(report.n2);
    message.PutLong(report.n3);
    message.PutString(report.t7);
    message.PutLong(report.n4);
    message.PutLong(report.n5);
    message.PutLong(report.n6);
    message.PutString(report.t8);
    message.PutLong(report.n7);
    message.PutLong(report.n8);
    message.PutByte(report.b3);
    return message;
}

// The fields up to `t7` are overwritten whatever the body holds; from `n4` on, a field that is
// absent or out of range keeps what the caller had in `report`. A caller that wants no leftovers
// passes a fresh report.
void DecodeLocationReport(const NetMsg& message, LocationReport& report) {
    NetMsgReader reader(message);
    for (std::string* text : {&report.t1, &report.t2, &report.t3, &report.t4, &report.t5, &report.t6}) {
        *text = reader.GetString();
    }
    report.b1 = reader.GetByte();
    report.b2 = reader.GetByte();
    report.n1 = reader.GetLong();
    report.n2 = reader.GetLong();
    report.n3 = reader.GetLong();
    report.t7 = reader.GetString();
    // Cleared before the early return below, so a short message does not leave the `t8` of an
    // earlier report in place.
    report.t8.clear();
    if (reader.AtEnd()) return;
    report.n4 = reader.GetLong();
    // The number is taken off the body before it is checked, so a refused value does not shift the
    // fields after it. With `n5` at 2, an incoming 3 leaves it at 2. If the body ends right after
    // `n4`, both numbers read as 0, which is in range and is stored.
    if (const uint32_t n5 = reader.GetLong(); n5 < LocationReport::kMaxN5) report.n5 = n5;
    if (const uint32_t n6 = reader.GetLong(); n6 < LocationReport::kMaxN6) report.n6 = n6;
    // Each of the last four fields has its own test, so a body may stop after any of them. One
    // that ends after `t8` sets `t8` and leaves `n7`, `n8` and `b3` alone.
    if (!reader.AtEnd()) report.t8 = reader.GetString();
    if (!reader.AtEnd()) report.n7 = reader.GetLong();
    if (!reader.AtEnd()) report.n8 = reader.GetLong();
    if (!reader.AtEnd()) report.b3 = reader.GetByte();
}

NetMsg EncodeTextRequest(const ProxyTextRequest& request) {
    NetMsg message(ProxyMsg::kText);
    message.PutString(request.first);
    message.PutString(request.second);
    message.PutByte(request.flag);
    return message;
}

ProxyTextRequest DecodeTextRequest(const NetMsg& message) {
    NetMsgReader reader(message);
    ProxyTextRequest request;
    request.first = reader.GetString();
    request.second = reader.GetString();
    request.flag = reader.GetByte();
    return request;
}

NetMsg EncodeFriendCheckRequest(const FriendCheckRequest& request) {
    NetMsg message(ProxyMsg::kFriendCheck);
    message.PutString(request.key);
    message.PutShort(request.value);
    message.PutString(request.text);
    return message;
}

FriendCheckRequest DecodeFriendCheckRequest(const NetMsg& message) {
    NetMsgReader reader(message);
    FriendCheckRequest request;
    request.key = reader.GetString();
    request.value = reader.GetShort();
    request.text = reader.GetString();
    return request;
}

// Shares its type with the request but not its layout: after the key comes one byte here, and a
// short and a text there.
NetMsg EncodeFriendCheckAnswer(const FriendCheckAnswer& answer) {
    NetMsg message(ProxyMsg::kFriendCheck);
    message.PutString(answer.key);
    message.PutByte(answer.isFriend ? 1 : 0);
    return message;
}

FriendCheckAnswer DecodeFriendCheckAnswer(const NetMsg& message) {
    NetMsgReader reader(message);
    FriendCheckAnswer answer;
    answer.key = reader.GetString();
    // Any nonzero byte counts as yes; a missing one reads as 0 and so as no.
    answer.isFriend = reader.GetByte() != 0;
    return answer;
}

NetMsg EncodeUIAction(const UIAction& action) {
    NetMsg message(ProxyMsg::kUIAction);
    message.PutLong(action.action);
    message.PutLong(action.value);
    message.PutString(action.text);
    return message;
}

UIAction DecodeUIAction(const NetMsg& message) {
    NetMsgReader reader(message);
    UIAction action;
    action.action = reader.GetLong();
    action.value = reader.GetLong();
    action.text = reader.GetString();
    return action;
}

// The body is the same for both request types, so the caller's `type` alone tells the receiver
// which kind of request it is.
NetMsg EncodeHubExchangeRequest(ProxyMsg type, const HubExchangeRequest& request) {
    NetMsg message(type);
    message.PutLong(request.id);
    message.PutString(request.s1);
    message.PutString(request.s2);
    message.PutByte(request.b);
    message.PutString(request.s3);
    message.PutString(request.s4);
    return message;
}

HubExchangeRequest DecodeHubExchangeRequest(const NetMsg& message) {
    NetMsgReader reader(message);
    HubExchangeRequest request;
    request.id = reader.GetLong();
    request.s1 = reader.GetString();
    request.s2 = reader.GetString();
    request.b = reader.GetByte();
    request.s3 = reader.GetString();
    request.s4 = reader.GetString();
    return request;
}

// The optional text has no mark of its own in the body: nothing and an empty text are both written
// as an empty string, and the reader tells them apart by the sign of the status.
NetMsg EncodeHubExchangeAnswer(ProxyMsg type, const HubExchangeAnswer& answer) {
    NetMsg message(type);
    message.PutLong(answer.id);
    message.PutByte(static_cast<uint8_t>(answer.status));
    // The decoder makes the same choice from the message's type. If the two differed, the text
    // would be read one byte off.
    if (type == ProxyMsg::kHubInfoExchange) message.PutByte(answer.b);
    message.PutString(answer.text.value_or(""));
    return message;
}

HubExchangeAnswer DecodeHubExchangeAnswer(const NetMsg& message) {
    NetMsgReader reader(message);
    HubExchangeAnswer answer;
    answer.id = reader.GetLong();
    // The status travels as an unsigned byte: -1 is sent as 255 and becomes -1 again through this
    // cast.
    answer.status = static_cast<int8_t>(reader.GetByte());
    if (message.type == ProxyMsg::kHubInfoExchange) answer.b = reader.GetByte();
    // Read even when the status is negative, and then dropped. Status 0 with no text in the body
    // gives an empty text; status -1 gives no text, whatever the body holds.
    const std::string text = reader.AtEnd() ? std::string() : std::string(reader.GetString());
    if (answer.status >= 0) answer.text = text;
    return answer;
}

NetMsg EncodePagerLogin(const PagerLogin& login) {
    NetMsg message(ProxyMsg::kPagerLogin);
    message.PutString(login.key);
    message.PutString(login.password);
    message.PutByte(login.level);
    return message;
}

PagerLogin DecodePagerLogin(const NetMsg& message) {
    NetMsgReader reader(message);
    PagerLogin login;
    login.key = reader.GetString();
    login.password = reader.GetString();
    login.level = reader.GetByte();
    return login;
}

NetMsg EncodePagerStatus(const PagerStatus& status) {
    NetMsg message(ProxyMsg::kPagerStatus);
    message.PutByte(status.status);
    message.PutByte(status.open);
    message.PutLong(status.port);
    return message;
}

PagerStatus DecodePagerStatus(const NetMsg& message) {
    NetMsgReader reader(message);
    PagerStatus status;
    status.status = reader.GetByte();
    status.open = reader.GetByte();
    // Keeps the low 16 bits: 65537 would arrive as port 1.
    status.port = static_cast<uint16_t>(reader.GetLong());
    return status;
}

NetMsg EncodeHubText(const ProxyHubText& notice) {
    NetMsg message(ProxyMsg::kHubText);
    message.PutString(notice.text);
    message.PutByte(notice.flag);
    return message;
}

ProxyHubText DecodeHubText(const NetMsg& message) {
    NetMsgReader reader(message);
    ProxyHubText notice;
    notice.text = reader.GetString();
    if (!reader.AtEnd()) notice.flag = reader.GetByte();
    return notice;
}

NetMsg EncodeNumber(ProxyMsg type, uint32_t number) {
    NetMsg message(type);
    message.PutLong(number);
    return message;
}

// Does not look at the type, so it serves each message whose body is one number; an empty body
// gives 0.
uint32_t DecodeNumber(const NetMsg& message) {
    return NetMsgReader(message).GetLong();
}

NetMsg EncodeByte(ProxyMsg type, uint8_t byte) {
    NetMsg message(type);
    message.PutByte(byte);
    return message;
}

uint8_t DecodeByte(const NetMsg& message) {
    return NetMsgReader(message).GetByte();
}

NetMsg EncodeText(ProxyMsg type, std::string_view text) {
    NetMsg message(type);
    message.PutString(text);
    return message;
}

// Returns a string of its own, which may outlive the message.
std::string DecodeText(const NetMsg& message) {
    return std::string(NetMsgReader(message).GetString());
}

}  // namespace orvak
