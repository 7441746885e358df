#include "script/kernel/script_value.h"

#include "utils/game_text/text_codes.h"
#include "utils/strings/number_text.h"

namespace orvak {
namespace {

constexpr int kSignificantDigits = 6;

std::string NumberString(double number) {
    return GeneralNumberText(number, kSignificantDigits);
}

bool IsIdentifierCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

void QXSValueData::Release() {
    if (--refCount > 0 || isBeingDestroyed) return;
    isBeingDestroyed = true;
    delete this;
}

QXSValue QXSValueData::ToString() const {
    return QXSValue();
}

QXSValue QXSValueData::GetMember(std::string_view, bool* found) const {
    if (found) *found = false;
    return QXSValue();
}

QXSValue::QXSValue(QXSValueData* data) : data(data) {
    if (data) data->AddRef();
}

QXSValue& QXSValue::operator=(QXSValue&& other) noexcept {
    if (this != &other) {
        QXSValueData* old = std::exchange(data, std::exchange(other.data, nullptr));
        if (old) old->Release();
    }
    return *this;
}

QXSValue& QXSValue::operator=(QXSValueData* newData) {
    if (newData) newData->AddRef();
    QXSValueData* old = std::exchange(data, newData);
    if (old) old->Release();
    return *this;
}

QXSValue::~QXSValue() {
    if (data) data->Release();
}

QXSValue QXSValue::Number(double number) {
    return QXSValue(new QXSNumberData(number));
}

QXSValue QXSValue::String(std::string_view text) {
    return QXSValue(new QXSStringData(text));
}

QXSValue QXSValue::NullString() {
    return QXSValue(new QXSStringData());
}

QXSValue QXSValue::ToString() const {
    return data ? data->ToString() : QXSValue();
}

std::string_view QXSValue::CStr() const {
    const std::string* text = data ? data->Text() : nullptr;
    return text ? std::string_view(*text) : std::string_view();
}

bool QXSValue::Equals(const QXSValue& other) const {
    if (data == other.data) return true;
    const bool isNull = IsNull();
    if (isNull || other.IsNull()) return isNull == other.IsNull();
    return TypeOf() == other.TypeOf() && data->Equals(*other.data);
}

QXSValue QXSValue::GetMember(std::string_view name, bool* found) const {
    if (IsNull()) {
        if (found) *found = false;
        return QXSValue();
    }
    return data->GetMember(name, found);
}

void QXSValue::CloneIfShared() {
    if (data && data->IsShared()) *this = data->Clone();
}

QXSValue QXSValue::Combined(QXSValue a, void (QXSValueData::*combine)(const QXSValueData&), const QXSValue& b) {
    a.CloneIfShared();
    if (a.data) (a.data->*combine)(*b.data);
    return a;
}

QXSValue QXSValue::Add(const QXSValue& a, const QXSValue& b) {
    QXSValue result = a;
    if (result.IsEmpty()) return b;
    if (b.IsNull()) return result;
    return Combined(std::move(result), &QXSValueData::AddAssign, b);
}

QXSValue QXSValue::Subtract(const QXSValue& a, const QXSValue& b) {
    QXSValue result = a;
    // Nothing less b is the negative of b.
    if (result.IsEmpty()) return Negated(b);
    if (b.IsNull()) return result;
    return Combined(std::move(result), &QXSValueData::SubAssign, b);
}

QXSValue QXSValue::Multiply(const QXSValue& a, const QXSValue& b) {
    QXSValue result = a;
    if (result.IsNull()) return result;
    if (b.IsNull()) return QXSValue();
    return Combined(std::move(result), &QXSValueData::MulAssign, b);
}

QXSValue QXSValue::Divide(const QXSValue& a, const QXSValue& b) {
    QXSValue result = a;
    if (result.IsNull()) return result;
    if (b.IsNull()) return QXSValue();
    return Combined(std::move(result), &QXSValueData::DivAssign, b);
}

QXSValue QXSValue::Negated(const QXSValue& a) {
    QXSValue result = a;
    result.CloneIfShared();
    if (result.data) result.data->Negate();
    return result;
}

void QXSValue::Append(const QXSValue& other) {
    if (IsNull()) {
        *this = other;
        return;
    }
    CloneIfShared();
    if (data && other.data) data->AddAssign(*other.data);
}

void QXSValue::Print(std::string& out, uint32_t depth) const {
    if (data) {
        data->Print(out, depth);
    } else {
        out += "null";
    }
}

std::string QXSValue::Printed(uint32_t depth) const {
    std::string out;
    Print(out, depth);
    return out;
}

int QXSValue::CompareNames(const QXSValue& a, const QXSValue& b) {
    return a.CStr().compare(b.CStr());
}

QXSValue QXSNumberData::Clone() const {
    return QXSValue::Number(number);
}

QXSValue QXSNumberData::ToString() const {
    return QXSValue::String(NumberString(number));
}

void QXSNumberData::Print(std::string& out, uint32_t) const {
    out += NumberString(number);
}

QXSValue QXSStringData::Clone() const {
    return text ? QXSValue::String(*text) : QXSValue::NullString();
}

double QXSStringData::ToNumber() const {
    return text ? ParseDouble(*text).value : 0;
}

QXSValue QXSStringData::ToString() const {
    return QXSValue(const_cast<QXSStringData*>(this));
}

void QXSStringData::Print(std::string& out, uint32_t) const {
    out += '"';
    if (text) out += TextCodesToSource(*text, '"');
    out += '"';
}

void QXSStringData::AddAssign(const QXSValueData& other) {
    AppendRaw(other.ToString().CStr());
}

void QXSStringData::AppendRaw(std::string_view bytes) {
    if (!text) text.emplace();
    text->append(bytes);
}

bool QXSStringData::Equals(const QXSValueData& other) const {
    const std::string* otherText = other.Text();
    return std::string_view(text ? *text : "") == std::string_view(otherText ? *otherText : "");
}

QXSPathData::~QXSPathData() {
    // A long chain is let go link by link, not by recursion.
    QXSValue rest = std::move(next);
    while (rest.Data() && rest.Data()->RefCount() == 1) {
        auto* link = static_cast<QXSPathData*>(rest.Data());
        QXSValue after = std::move(link->next);
        rest = std::move(after);
    }
}

const QXSPathData* QXSPathData::Next() const {
    return static_cast<const QXSPathData*>(next.Data());
}

QXSValue QXSPathData::Clone() const {
    QXSValue copy(new QXSPathData(separator, name));
    auto* last = static_cast<QXSPathData*>(copy.Data());
    for (const QXSPathData* link = Next(); link; link = link->Next()) {
        last->next = QXSValue(new QXSPathData(link->separator, link->name));
        last = static_cast<QXSPathData*>(last->next.Data());
    }
    return copy;
}

QXSValue QXSPathData::ToString() const {
    std::string text;
    Print(text, 0);
    return QXSValue::String(text);
}

void QXSPathData::Print(std::string& out, uint32_t) const {
    for (const QXSPathData* link = this; link; link = link->Next()) {
        if (link->separator != '\0') out += link->separator;
        PrintIdentifier(out, link->name);
    }
}

void QXSPathData::AddAssign(const QXSValueData& other) {
    const auto* otherPath = dynamic_cast<const QXSPathData*>(&other);
    if (!otherPath) return;
    QXSPathData* last = this;
    while (last->next.Data()) last = static_cast<QXSPathData*>(last->next.Data());
    last->next = otherPath->Clone();
}

bool QXSPathData::Equals(const QXSValueData& other) const {
    const auto* theirs = dynamic_cast<const QXSPathData*>(&other);
    const QXSPathData* ours = this;
    for (; ours && theirs; ours = ours->Next(), theirs = theirs->Next()) {
        if (ours->separator != theirs->separator || ours->name != theirs->name) return false;
    }
    return !ours && !theirs;
}

int QXSPathData::ComparePaths(const QXSValue& a, const QXSValue& b) {
    const auto* left = a.As<QXSPathData>();
    const auto* right = b.As<QXSPathData>();
    for (; left && right; left = left->Next(), right = right->Next()) {
        if (const int order = left->name.compare(right->name); order != 0) return order < 0 ? -1 : 1;
    }
    return left ? 1 : right ? -1 : 0;
}

void PrintIdentifier(std::string& out, std::string_view name) {
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (IsIdentifierCharacter(c) && !(i == 0 && c >= '0' && c <= '9')) {
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            out += '\\';
            out += c;
        }
    }
}

}  // namespace orvak
