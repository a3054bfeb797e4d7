/*
 * Turns objects into SOAP requests and replies back into objects, on top of the gSOAP runtime that
 * the transport owns. A request is written twice by the same code, once to count its length and
 * once to send it; the reply is then read from the same connection, which is closed afterwards.
 * Objects take part by calling the encode and decode methods from their own coding methods. Most
 * of these methods return no status: errors stay in the runtime's error field, later steps check
 * it and do nothing, and the two root methods turn it into the last error.
 */
#include "scanning/soap/MPGSOAPCoder.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "scanning/soap/MPGSOAPRuntime.h"
#include "scanning/soap/MPGSOAPTransport.h"
#include "scanning/soap/MPSOAPMessage.h"

namespace gsoap_coder_detail {

std::string nameText(std::string_view name)
{
    return std::string(name);
}

// Folds only the ASCII capitals of text; word must already be in lower case. "TRUE" matches
// "true", but a capital in word would never match.
bool equalsIgnoringCase(std::string_view text, std::string_view word)
{
    if (text.size() != word.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != word[i])
            return false;
    }
    return true;
}

} // namespace gsoap_coder_detail

// Without a transport there is no coder, so the other methods use m_transport unchecked. The coder
// works through this plain pointer in nearly every call, so the transport must stay alive as long
// as the coder is used.
std::unique_ptr<MPGSOAPCoder> MPGSOAPCoder::coderWithTransport(MPGSOAPTransport* transport)
{
    if (!transport)
        return nullptr;
    return std::unique_ptr<MPGSOAPCoder>(new MPGSOAPCoder(transport));
}

// No code clears the last error. Code 21 is stored as -1 and the other codes as they are.
void MPGSOAPCoder::setLastErrorWithErrorCode(std::optional<int> code)
{
    if (!code) {
        m_lastError.reset();
        return;
    }
    int value = *code == 21 ? -1 : *code;
    m_lastError = platform::Error(kMPSOAPErrorDomain, value);
}

void MPGSOAPCoder::setLastErrorFromRuntime()
{
    setLastErrorWithErrorCode(gsoap_runtime::errorCodeIn27Numbering(m_transport->soapRuntime()->error));
}

// ---- Writing

bool MPGSOAPCoder::writeEnvelope(const MPSOAPCoding& object)
{
    // Runs in both passes, counting and sending, and must write the same bytes in each, or the
    // announced Content-Length would be wrong. The runtime calls give nonzero on failure, so the
    // first failure ends the chain.
    struct soap* soap = m_transport->soapRuntime();
    if (soap_envelope_begin_out(soap) || soap_putheader(soap) || soap_body_begin_out(soap))
        return false;
    if (object.implementsEncodeWithSOAPCoder())
        object.encodeWithSOAPCoder(*this);
    // The object's encode method returns nothing; a failure inside it is seen only in the
    // runtime's error field.
    if (soap->error)
        return false;
    return soap_body_end_out(soap) == SOAP_OK && soap_envelope_end_out(soap) == SOAP_OK;
}

// Tries the transport's addresses in order until one connects and sends the message there. False
// means that no address connected or that writing failed, with the reason in the last error. After
// success the connection stays open for the reply.
bool MPGSOAPCoder::serializeRootObject(const MPSOAPCoding& object, const MPSOAPCoding* header)
{
    struct soap* soap = m_transport->soapRuntime();
    setLastErrorWithErrorCode(std::nullopt);
    // The runtime gets only a pointer to this local record, so the header must be set back to null
    // before the method returns.
    gsoap_runtime::HeaderRecord record { header, this };
    soap->header = header ? reinterpret_cast<SOAP_ENV__Header*>(&record) : nullptr;

    // Before each connection attempt: a counting pass for Content-Length.
    // (The runtime does not recover its sending state after a failed
    // connect, so every attempt starts the message afresh.)
    auto prepare = [&] {
        soap_begin(soap);
        enableDIMEAttachmentsWithRootObject(object);
        sendDIMEAttachmentsWithRootObject(object);
        soap_begin_count(soap);
        if (soap->mode & SOAP_IO_LENGTH)
            (void)writeEnvelope(object); // only the count matters
        soap_end_count(soap);
    };
    prepare();

    bool sent = false;
    bool connected = false;
    bool first = true;
    for (const auto& address : m_transport->IPAddresses()) {
        if (!address)
            continue;
        // The first attempt uses the message prepared above; a fresh one is needed only after a
        // failed connect.
        if (!first)
            prepare();
        first = false;
        // An IPv6 literal goes in brackets, as URLs write it: bare, the
        // runtime would read its first group as the host.
        std::string host = address->canonicalIPAddressRepresentation();
        std::string endpoint = "http://" + (address->isIPv6Address() ? "[" + host + "]" : host);
        if (soap_connect(soap, endpoint.c_str(), "") != SOAP_OK)
            continue;
        connected = true;
        sent = writeEnvelope(object) && soap_end_send(soap) == SOAP_OK;
        // Once a connection stands, the loop ends even if writing failed. A request that may have
        // partly arrived is not repeated at the next address.
        break;
    }
    if (!connected || !sent)
        setLastErrorFromRuntime();
    // An EOF does not close the socket here: deserializeRootObjectOfClassForKey also accepts that
    // state and still tries to read a reply.
    if (soap->error != SOAP_OK && soap->error != SOAP_EOF)
        soap_closesock(soap);
    soap->header = nullptr;
    return connected && sent;
}

void MPGSOAPCoder::encodeAttributes(const Attributes& attributes)
{
    for (const auto& [key, value] : attributes)
        encodeAttribute(value, key);
}

// Only collects the attribute; it is written with the next element that is opened. Called from an
// object's encode method, it therefore lands on the next child, because the start tag of the
// surrounding element is already finished. A repeated key replaces the earlier value, and values
// that are neither text nor numbers are dropped.
void MPGSOAPCoder::encodeAttribute(const platform::Value& value, std::string_view key)
{
    if (key.empty())
        return;
    if (value.asString() || value.isNumber())
        m_pendingAttributes[std::string(key)] = value;
}

// Writes one element in a fixed order: name, attributes, end of the start tag, contents, end tag.
// The given attributes join those already collected and win over them when the key is the same.
void MPGSOAPCoder::encodeElement(std::string_view name, const std::vector<platform::Value>& values, const Attributes& attributes)
{
    struct soap* soap = m_transport->soapRuntime();
    if (name.empty() || soap->error)
        return;
    encodeAttributes(attributes);
    std::string tag = gsoap_coder_detail::nameText(name);
    if (soap_element(soap, tag.c_str(), 0, nullptr))
        return;
    for (const auto& [key, value] : m_pendingAttributes) {
        std::string text = value.asString() ? *value.asString() : stringValue(value);
        if (soap_set_attr(soap, key.c_str(), text.c_str(), 1))
            return;
    }
    // Cleared before the contents are written, since nested elements come through this same method
    // and would otherwise repeat the parent's attributes.
    m_pendingAttributes.clear();
    if (soap_element_start_end_out(soap, nullptr))
        return;
    encodeValues(values);
    if (soap->error)
        return;
    (void)soap_element_end_out(soap, tag.c_str());
}

void MPGSOAPCoder::encodeElement(std::string_view name, const Attributes& attributes)
{
    encodeElement(name, {}, attributes);
}

// Text goes out through the call that escapes markup characters; numbers need no escaping and are
// sent as they are. Objects write themselves through this coder, which is how nesting arises.
// Values of other kinds are skipped.
void MPGSOAPCoder::encodeValues(const std::vector<platform::Value>& values)
{
    struct soap* soap = m_transport->soapRuntime();
    for (const auto& value : values) {
        if (soap->error)
            return;
        if (const auto* text = value.asString()) {
            (void)soap_string_out(soap, text->c_str(), 0);
        } else if (value.isNumber()) {
            std::string text = stringValue(value);
            (void)soap_send(soap, text.c_str());
        } else if (auto object = value.as<MPSOAPObject>()) {
            if (object->implementsEncodeWithSOAPCoder())
                object->encodeWithSOAPCoder(*this);
        }
    }
}

// No value writes no element at all, unlike encodeString. The words are passed as text because a
// boolean passed as a number would come out as "1" or "0".
void MPGSOAPCoder::encodeBool(std::optional<bool> value, std::string_view key)
{
    if (!value || key.empty())
        return;
    encodeElement(key, { platform::Value(*value ? "true" : "false") });
}

// Missing and empty text both write an empty element, so the receiver always sees the name.
void MPGSOAPCoder::encodeString(std::optional<std::string_view> string, std::string_view key)
{
    if (key.empty())
        return;
    if (!string || string->empty()) {
        encodeElement(key);
        return;
    }
    encodeElement(key, { platform::Value(*string) });
}

void MPGSOAPCoder::enableDIMEAttachmentsWithRootObject(const MPSOAPCoding&)
{
    soap_clr_dime(m_transport->soapRuntime());
}

// Formats without regard to the locale. Whole numbers come out as plain digits: 100000.0 gives
// "100000", where the general conversion would choose the shorter "1e+05". Fractions get the
// shortest text that reads back as the same value, such as "0.5".
std::string MPGSOAPCoder::stringValue(const platform::Value& number)
{
    if (number.isBoolean())
        return number.boolValue() ? "1" : "0";
    if (number.isInteger())
        return std::to_string(number.integerValue());
    double value = number.realValue();
    // The limit of 1e15 keeps the cast well inside the range of long long; infinities and NaN are
    // kept away from it too.
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15)
        return std::to_string(static_cast<long long>(value));
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : std::string();
}

// ---- Reading

std::shared_ptr<platform::Object> MPGSOAPCoder::deserializeRootObjectOfClass(const platform::ClassObject* cls)
{
    std::optional<std::string> name;
    if (cls) {
        auto probe = cls->instantiate();
        if (const auto* qualified = dynamic_cast<const MPSOAPQualifiedObject*>(probe.get()))
            name = qualified->qualifiedName();
    }
    if (!name) {
        setLastErrorWithErrorCode(std::nullopt);
        return nullptr;
    }
    return deserializeRootObjectOfClassForKey(cls, *name);
}

// Reads the whole reply: envelope, header, body, the element named by key, then the closing tags
// and attachments. A last error always means null. Null without a last error is also possible, for
// instance when the object itself refuses its contents.
std::shared_ptr<platform::Object> MPGSOAPCoder::deserializeRootObjectOfClassForKey(const platform::ClassObject* cls,
    std::string_view key)
{
    struct soap* soap = m_transport->soapRuntime();
    setLastErrorWithErrorCode(std::nullopt);
    // An error left from sending means that there is no reply to read. EOF is let through and
    // cleared, which matches serializeRootObject leaving the socket open in that case.
    if (soap->error != SOAP_OK && soap->error != SOAP_EOF)
        return nullptr;
    soap->error = SOAP_OK;
    bool failed = soap_begin_recv(soap) != SOAP_OK;
    if (!failed && (soap_envelope_begin_in(soap) != SOAP_OK || soap->version == 0)) {
        // Another root element than an envelope (the runtime would read it as
        // plain XML): no SOAP reply at all.
        if (soap->error == SOAP_TAG_MISMATCH || soap->error == SOAP_OK)
            soap->error = SOAP_VERSIONMISMATCH;
        failed = true;
    }
    if (failed || soap_recv_header(soap) || soap_body_begin_in(soap)) {
        setLastErrorFromRuntime();
        soap_closesock(soap);
        return nullptr;
    }
    std::shared_ptr<platform::Object> object;
    // As root, openElement leaves a mismatch in the runtime's error field instead of clearing it;
    // the fault branch below depends on that.
    bool opened = cls && openElement(key, /*root=*/true);
    if (opened) {
        object = cls->instantiate();
        auto* coding = dynamic_cast<MPSOAPCoding*>(object.get());
        if (!coding || !coding->implementsInitWithSOAPCoder() || !coding->initWithSOAPCoder(*this))
            object.reset();
        closeElement(key);
    } else if (soap->error == SOAP_OK) {
        // Reached when no class was given: counting it as a mismatch sends the reply to the fault
        // branch, so it cannot pass as a success.
        soap->error = SOAP_TAG_MISMATCH;
    }
    if (soap->error == SOAP_OK) {
        bool dime = (soap->mode & SOAP_ENC_DIME) != 0;
        if (soap_body_end_in(soap) || soap_envelope_end_in(soap) || soap_end_recv(soap)) {
            setLastErrorFromRuntime();
        } else if (dime && (soap->bufidx < soap->buflen || m_transport->hasPendingInput())) {
            // Bytes after the last record: a record held more data than it
            // declared.
            setLastErrorWithErrorCode(gsoap_runtime::errorCodeIn27Numbering(SOAP_DIME_ERROR));
        }
    } else if ((soap->error == SOAP_TAG_MISMATCH || soap->error == SOAP_NO_TAG) && !opened) {
        // Inside the body stands another element: a fault, or nothing usable.
        int status = soap->status;
        int code = soap_recv_fault(soap, 0);
        if (code == SOAP_OK || code == status || code == SOAP_NO_TAG)
            code = SOAP_TAG_MISMATCH;
        setLastErrorWithErrorCode(gsoap_runtime::errorCodeIn27Numbering(code));
    } else {
        // A reply that broke off or went wrong half-way is a failure; it used
        // to be delivered as an empty success.
        setLastErrorFromRuntime();
    }
    soap_closesock(soap);
    // An error found after decoding, such as a missing end tag or a bad attachment, discards an
    // object that was already complete.
    if (m_lastError)
        return nullptr;
    return object;
}

// Enters the next element if its name fits. For a child, another name or the parent's end just
// means "not there" and leaves no error, so optional elements can be tried one after another.
// Nothing is skipped on the way: elements must be asked for in document order, and one nobody asks
// for hides those behind it until the parent is closed.
bool MPGSOAPCoder::openElement(std::string_view key, bool root)
{
    struct soap* soap = m_transport->soapRuntime();
    if (soap->error)
        return false;
    std::string tag(key);
    if (tag.find(':') == std::string::npos) {
        // A name without prefix matches the local name in any namespace.
        if (soap_peek_element(soap) != SOAP_OK) {
            if (!root && (soap->error == SOAP_TAG_MISMATCH || soap->error == SOAP_NO_TAG))
                soap->error = SOAP_OK;
            return false;
        }
        const char* colon = std::strchr(soap->tag, ':');
        // Compares what follows the prefix: the key "Job" fits both "Job" and "a:Job". A key that
        // has its own prefix does not come this way and is matched by the runtime.
        if (tag != (colon ? colon + 1 : soap->tag)) {
            if (root)
                soap->error = SOAP_TAG_MISMATCH;
            return false; // left peeked for the next name
        }
        // The local name matched; an empty name lets the runtime take the
        // element whatever its namespace.
        tag.clear();
    }
    if (soap_element_begin_in(soap, tag.c_str(), 1, nullptr) == SOAP_OK)
        return true;
    if (!root && (soap->error == SOAP_TAG_MISMATCH || soap->error == SOAP_NO_TAG))
        soap->error = SOAP_OK;
    return false;
}

// Skips whatever children were not decoded and then reads the end tag, so that the reader stands
// behind the element. An element without a body has no end tag to read.
void MPGSOAPCoder::closeElement(std::string_view key)
{
    struct soap* soap = m_transport->soapRuntime();
    if (soap->error || !soap->body)
        return;
    for (;;) {
        int status = soap_ignore_element(soap);
        // "No tag" is the normal way out of the loop: only the end tag is left. It counts as an
        // error in the runtime and must be cleared, or the next read would refuse to start.
        if (status == SOAP_NO_TAG)
            break;
        if (status != SOAP_OK)
            return;
    }
    soap->error = SOAP_OK;
    std::string tag(key);
    (void)soap_element_end_in(soap, tag.c_str());
}

// An element without a body gives an empty string, which keeps "present but empty" apart from
// nullopt, a failed read. The text is copied because the runtime owns its buffer.
std::optional<std::string> MPGSOAPCoder::readText()
{
    struct soap* soap = m_transport->soapRuntime();
    if (!soap->body)
        return std::string();
    const char* text = soap_string_in(soap, 1, 0, -1, nullptr);
    if (!text)
        return std::nullopt;
    return std::string(text);
}

std::shared_ptr<platform::Object> MPGSOAPCoder::decodeObjectOfClass(const platform::ClassObject& cls, std::string_view key)
{
    if (key.empty() || !openElement(key))
        return nullptr;
    auto object = cls.instantiate();
    auto* coding = dynamic_cast<MPSOAPCoding*>(object.get());
    // A refused object still has its element closed below, so the next element can be read as
    // usual.
    if (!coding || !coding->implementsInitWithSOAPCoder() || !coding->initWithSOAPCoder(*this))
        object.reset();
    closeElement(key);
    return object;
}

// Collects neighbouring elements of one name; each round uses up one element, so the loop ends.
// Finding none gives nullopt, never an empty vector.
std::optional<std::vector<std::shared_ptr<platform::Object>>> MPGSOAPCoder::decodeArrayOfObjectsOfClass(
    const platform::ClassObject& cls, std::string_view key)
{
    std::vector<std::shared_ptr<platform::Object>> objects;
    while (auto object = decodeObjectOfClass(cls, key))
        objects.push_back(std::move(object));
    if (objects.empty())
        return std::nullopt;
    return objects;
}

std::optional<std::string> MPGSOAPCoder::decodeStringForKey(std::string_view key)
{
    if (key.empty() || !openElement(key))
        return std::nullopt;
    auto text = readText();
    closeElement(key);
    // Checked after closing, so that text from an element that broke off before its end tag is not
    // returned.
    if (m_transport->soapRuntime()->error)
        return std::nullopt;
    return text;
}

// Leading white space and one plus sign are removed by hand because from_chars accepts neither.
// What follows the number is ignored: " +2.5 mm" gives 2.5. Empty text, text that starts with no
// number and values out of range give nullopt.
std::optional<double> MPGSOAPCoder::numberFromText(std::string_view text)
{
    std::size_t start = 0;
    while (start < text.size() && (text[start] == ' ' || text[start] == '\t' || text[start] == '\n' || text[start] == '\r'))
        ++start;
    text.remove_prefix(start);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data())
        return std::nullopt;
    return value;
}

std::optional<double> MPGSOAPCoder::decodeNumberForKey(std::string_view key)
{
    auto text = decodeStringForKey(key);
    return text ? numberFromText(*text) : std::nullopt;
}

// Accepts the two words in any case, "True" for example; any other text, padding included, gives
// nullopt, the same as a missing element.
std::optional<bool> MPGSOAPCoder::decodeBoolForKey(std::string_view key)
{
    auto text = decodeStringForKey(key);
    if (!text)
        return std::nullopt;
    if (gsoap_coder_detail::equalsIgnoringCase(*text, "true"))
        return true;
    if (gsoap_coder_detail::equalsIgnoringCase(*text, "false"))
        return false;
    return std::nullopt;
}

// An empty element counts as an empty string and does not end the list; only a missing name or an
// error does.
std::optional<std::vector<std::string>> MPGSOAPCoder::decodeArrayOfStringsForKey(std::string_view key)
{
    std::vector<std::string> strings;
    while (auto text = decodeStringForKey(key))
        strings.push_back(std::move(*text));
    if (strings.empty())
        return std::nullopt;
    return strings;
}

// Looks at the start tag read last, so an object must fetch its attributes before it decodes its
// first child.
std::optional<std::string> MPGSOAPCoder::decodeAttributeForKey(std::string_view key) const
{
    std::string name(key);
    const char* value = soap_attr_value(m_transport->soapRuntime(), name.c_str(), 0, 0);
    if (!value)
        return std::nullopt;
    return std::string(value);
}

void MPGSOAPCoder::addReceiver(MPDIMEAttachmentReceiver receiver)
{
    m_transport->addReceiver(std::move(receiver));
}
