#pragma once
// Writes one request object as a SOAP envelope and reads one response
// object back, through the gSOAP runtime of its transport. A message writes
// itself with the element operations; it reads itself by asking for its
// children by name, in its own order: a child that is absent, out of order
// or repeated leaves its field none and is skipped at the end of the
// element. Every failure ends in lastError ("SOAPErrorDomain", gSOAP 2.7's
// codes; 21, a TCP error, is recorded as -1); no operation throws.
//
// The transport makes one coder per exchange; it lives on the provider's
// worker thread.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/ClassObject.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"
#include "scanning/soap/MPDIMEAttachment.h"
#include "scanning/soap/MPSOAPCoding.h"

class MPGSOAPTransport;

class MPGSOAPCoder {
public:
    using Attributes = std::map<std::string, platform::Value>;

    // Nothing when there is no transport.
    static std::unique_ptr<MPGSOAPCoder> coderWithTransport(MPGSOAPTransport* transport);

    MPGSOAPTransport& transport() const { return *m_transport; }
    const std::optional<platform::Error>& lastError() const { return m_lastError; }
    // None clears it; 21 (a TCP error) is recorded as -1.
    void setLastErrorWithErrorCode(std::optional<int> code);

    // ---- Writing

    // Connects (each address in turn), writes and sends the request; false
    // with lastError set when it did not go out whole.
    [[nodiscard]] bool serializeRootObject(const MPSOAPCoding& object, const MPSOAPCoding* header = nullptr);
    // Nothing for an empty name; no values: an element without content.
    void encodeElement(std::string_view name, const std::vector<platform::Value>& values, const Attributes& attributes = {});
    void encodeElement(std::string_view name, const Attributes& attributes = {});
    // Strings as escaped text, numbers as their text (integers without a
    // fraction, booleans "1"/"0"), objects that write themselves nested;
    // anything else is skipped.
    void encodeValues(const std::vector<platform::Value>& values);
    // "true"/"false"; nothing unless both are given.
    void encodeBool(std::optional<bool> value, std::string_view key);
    // Nothing for an empty key; an empty string gives an element without content.
    void encodeString(std::optional<std::string_view> string, std::string_view key);
    // Attributes of the next start tag (strings and numbers; others skipped).
    void encodeAttributes(const Attributes& attributes);
    void encodeAttribute(const platform::Value& value, std::string_view key);
    // Outgoing DIME is switched off: requests carry no attachments.
    void enableDIMEAttachmentsWithRootObject(const MPSOAPCoding& root);
    void sendDIMEAttachmentsWithRootObject(const MPSOAPCoding&) { }

    // ---- Reading

    // Reads the reply into an object of the class, from the element the
    // class names (MPSOAPQualifiedObject). Nothing on failure (lastError says
    // why) or when the class names no element.
    std::shared_ptr<platform::Object> deserializeRootObjectOfClass(const platform::ClassObject* cls);
    std::shared_ptr<platform::Object> deserializeRootObjectOfClassForKey(const platform::ClassObject* cls, std::string_view key);

    // The next element when its name matches, as an object of the class;
    // nothing consumed and nothing answered when it does not match.
    std::shared_ptr<platform::Object> decodeObjectOfClass(const platform::ClassObject& cls, std::string_view key);
    template <class T>
    std::shared_ptr<T> decodeObject(std::string_view key)
    {
        return std::dynamic_pointer_cast<T>(decodeObjectOfClass(T::staticClass(), key));
    }
    // Repeated while elements of the name follow; nothing when none did.
    std::optional<std::vector<std::shared_ptr<platform::Object>>> decodeArrayOfObjectsOfClass(
        const platform::ClassObject& cls, std::string_view key);

    // The next element of the name read as text / as a number (leading
    // white space skipped; nothing unless the text starts with one) / as a
    // boolean ("true" or "false" in any case; anything else is none).
    std::optional<std::string> decodeStringForKey(std::string_view key);
    std::optional<double> decodeNumberForKey(std::string_view key);
    std::optional<bool> decodeBoolForKey(std::string_view key);
    // Every following element of the name as text; nothing when none followed.
    std::optional<std::vector<std::string>> decodeArrayOfStringsForKey(std::string_view key);
    // An attribute of the element just opened.
    std::optional<std::string> decodeAttributeForKey(std::string_view key) const;

    void addReceiver(MPDIMEAttachmentReceiver receiver);

    // Parses the leading number of a text as the coder reads numbers.
    static std::optional<double> numberFromText(std::string_view text);
    // A number's text as the coder writes it.
    static std::string stringValue(const platform::Value& number);

private:
    explicit MPGSOAPCoder(MPGSOAPTransport* transport) : m_transport(transport) { }
    void setLastErrorFromRuntime();
    [[nodiscard]] bool writeEnvelope(const MPSOAPCoding& object);
    // Opens the next element when it matches; a mismatch leaves the runtime
    // without error (except for the body's root) and answers false.
    [[nodiscard]] bool openElement(std::string_view key, bool root = false);
    void closeElement(std::string_view key);
    std::optional<std::string> readText();

    MPGSOAPTransport* m_transport;
    std::optional<platform::Error> m_lastError;
    Attributes m_pendingAttributes;
};
