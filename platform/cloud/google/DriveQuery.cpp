/*
 * Builds query texts and addresses by joining strings. Values placed between quotes go through
 * escapeQueryLiteral first, while parts of the export address are percent-encoded instead.
 */
#include "platform/cloud/google/DriveQuery.h"

namespace platform::google {

std::string escapeQueryLiteral(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        // The backslash needs escaping as well: a text ending in one would otherwise escape the
        // closing quote. "it's" becomes "it\'s".
        if (c == '\\' || c == '\'')
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

std::string childrenQuery(std::string_view folderIdentifier)
{
    std::string query = "'";
    query += escapeQueryLiteral(folderIdentifier);
    query += "' in parents and trashed = false";
    return query;
}

std::string searchQuery(std::string_view text, const std::optional<std::string>& folderIdentifier)
{
    std::string query = "name contains '";
    query += escapeQueryLiteral(text);
    query += "' and ";
    // Without a folder the clause is left out, so the search is not bound to one parent.
    if (folderIdentifier) {
        query += '\'';
        query += escapeQueryLiteral(*folderIdentifier);
        query += "' in parents and ";
    }
    query += "trashed = false";
    return query;
}

std::string listFields(std::string_view fields)
{
    std::string text = "files(";
    text += fields;
    text += ')';
    return text;
}

std::optional<URL> exportAddress(const URL& apiBase, std::string_view fileIdentifier, std::string_view mimeType)
{
    // The identifier stays one path segment and the type one query value,
    // whatever characters they hold.
    std::string text = apiBase.absoluteString();
    // A base with or without a final slash gives the same address, never a double slash.
    if (text.empty() || text.back() != '/')
        text += '/';
    text += "drive/v3/files/";
    // An identifier "../a?b#c" becomes "..%2Fa%3Fb%23c", so it can neither climb the path nor
    // start a query.
    text += percentEncode(fileIdentifier, URLCharacters::PathComponentAllowed);
    text += "/export?mimeType=";
    text += percentEncode(mimeType, URLCharacters::QueryValueAllowed);
    return URL::parse(text);
}

} // namespace platform::google
