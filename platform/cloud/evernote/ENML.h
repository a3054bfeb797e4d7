#pragma once
// ENML, the service's note markup: reading a note's ENML into the HTML
// page the note viewer shows, and writing the ENML of a new note.
// Thread-safe (pure functions; libxml2 is used with a parser context of
// the call's own).
//
// Reading lets nothing in the note run or load. The ENML is parsed by
// libxml2 with the network off, no DTD fetched, no entity substituted and
// no default attribute added; a document that declares entities (an
// internal subset with entity declarations: an entity bomb) is refused.
// Only the HTML elements a note may hold are kept, with only presentation
// attributes: every script, style sheet, frame, object, form and
// namespaced element goes with its content; every event attribute goes;
// links keep only http, https and mailto addresses (they load nothing
// until followed); no source, background or other address of the note
// reaches the page; a style attribute that names an address or runs an
// expression goes. Named character references of HTML (&nbsp; …) become
// their characters; others go. en-media elements become references to the
// note's resources, matched by their body hash (hexadecimal, either
// case): an image an img element, anything else a link with its file
// name. Where the references point is the caller's (ResourceReferencer);
// a resource it gives no address shows its name only. The page also
// carries a content security policy that allows no script and no load
// but local images.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cloud/evernote/EvernoteTypes.h"
#include "platform/foundation/Error.h"

namespace platform::cloud::evernote {

// Refused ENML: not well-formed, no en-note root, entity declarations.
inline constexpr const char* kENMLErrorDomain = "EvernoteENMLErrorDomain";
inline constexpr int kENMLNotWellFormedError = 1;
inline constexpr int kENMLNoNoteError = 2;
inline constexpr int kENMLEntityDeclarationError = 3;

// The address a page gives a resource (a file URL or a relative path),
// or none.
using ResourceReferencer = std::function<std::optional<std::string>(const Resource&)>;

[[nodiscard]] Result<std::string> convertENMLToHTML(std::string_view enml, const std::vector<Resource>& resources,
    const ResourceReferencer& referencer);

// The lower-case hexadecimal text of a resource's body hash: the body
// hash as it is when it is hexadecimal text already, else its bytes in
// hexadecimal. Empty without a hash.
[[nodiscard]] std::string hexadecimalBodyHash(const Resource& resource);

// A new note's ENML, character for character:
//   <?xml version="1.0" encoding="UTF-8"?>LF
//   <!DOCTYPE en-note SYSTEM "dtdAddress">LF
//   <en-note><en-media type="MIME" hash="HASH"/>…LF sentFromLine</en-note>
// one en-media element per resource, in order. The MIME types, the
// hashes and the sent-from line are escaped for XML (& < > " '), and
// characters XML cannot hold are left out, so no value changes the
// markup; the DTD address (a system literal, which knows no references)
// is written without quotation marks and control characters.
[[nodiscard]] std::string writeNoteENML(std::string_view dtdAddress, const std::vector<Resource>& resources,
    std::string_view sentFromLine);

// One en-media element of writeNoteENML.
[[nodiscard]] std::string enMediaElement(const Resource& resource);

// Text escaped for XML content and double- or single-quoted attributes,
// without the characters XML 1.0 cannot hold.
[[nodiscard]] std::string escapeXML(std::string_view text);

} // namespace platform::cloud::evernote
