/*
 * Answers questions about MIME types from GIO, two small tables and the shared-mime-info glob
 * files. Extension to type is a guess by file name, then a look in the fallback table. Type to
 * extensions resolves aliases, puts the preferred extension in front and appends those from the
 * glob files. MIME types and extensions are lower-cased before they are looked up, and the tables
 * are built on first use and only read afterwards.
 */
#include "platform/foundation/MimeTypes.h"

#include <algorithm>
#include <map>
#include <mutex>

#include <gio/gio.h>

#include "platform/foundation/FileManager.h"

namespace platform {

namespace {

// Folds ASCII letters only, whatever the locale, so the result matches the lower-case keys of the
// tables.
std::string lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = g_ascii_tolower(c);
    return out;
}

// Takes ownership of a string allocated by GLib: copies it, frees it and turns null into an empty
// optional. A string that GLib still owns must not be passed in.
std::optional<std::string> take(char* text)
{
    if (!text)
        return std::nullopt;
    std::string result(text);
    g_free(text);
    return result;
}

// Preferred extensions where the database's first glob is not the usual one.
const std::map<std::string, std::string, std::less<>>& preferredExtensions()
{
    static const std::map<std::string, std::string, std::less<>> table {
        { "application/vnd.ms-excel", "xls" },
        { "application/vnd.ms-powerpoint", "ppt" },
        { "application/msword", "doc" },
        { "image/jpeg", "jpeg" },
        { "image/tiff", "tiff" },
        { "text/html", "html" },
        { "text/plain", "txt" },
        { "application/x-maff", "maff" },
        { "application/maff", "maff" },
    };
    return table;
}

// Extensions the database may not know.
const std::map<std::string, std::string, std::less<>>& fallbackTypes()
{
    static const std::map<std::string, std::string, std::less<>> table {
        { "maff", "application/x-maff" },
        { "pdf", "application/pdf" },
        { "jpg", "image/jpeg" },
        { "jpeg", "image/jpeg" },
        { "png", "image/png" },
        { "txt", "text/plain" },
        { "html", "text/html" },
        { "htm", "text/html" },
        { "doc", "application/msword" },
        { "docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document" },
        { "xls", "application/vnd.ms-excel" },
        { "xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet" },
        { "ppt", "application/vnd.ms-powerpoint" },
        { "pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation" },
    };
    return table;
}

// shared-mime-info's "globs2" files: MIME type → simple "*.ext" extensions,
// in the database's order (highest weight first).
const std::map<std::string, std::vector<std::string>, std::less<>>& globExtensions()
{
    // Reads the files once, on the first call, so later changes to the database show only after a
    // restart. The user's folder is read first, which puts its extensions ahead of the system's
    // for the same type.
    static const auto table = [] {
        std::map<std::string, std::vector<std::string>, std::less<>> result;
        std::vector<std::string> folders { g_get_user_data_dir() };
        for (const char* const* dir = g_get_system_data_dirs(); *dir; ++dir)
            folders.emplace_back(*dir);
        for (const std::string& folder : folders) {
            auto data = FileManager::contentsOfFile(folder + "/mime/globs2");
            if (!data)
                continue;
            std::string_view text(reinterpret_cast<const char*>(data->data()), data->size());
            while (!text.empty()) {
                auto end = text.find('\n');
                std::string_view line = text.substr(0, end);
                text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
                if (line.empty() || line.front() == '#')
                    continue;
                auto first = line.find(':');
                // Without a colon, first + 1 wraps to 0 and this search fails too, so the check
                // below skips the line.
                auto second = line.find(':', first + 1);
                if (first == std::string_view::npos || second == std::string_view::npos)
                    continue;
                std::string mime(line.substr(first + 1, second - first - 1));
                // For 50:application/pdf:*.pdf the colons are at 2 and 18, which gives
                // application/pdf and *.pdf. A further field is cut off; when there is none, find
                // returns npos and substr clamps the huge length to the end of the line.
                std::string_view glob = line.substr(second + 1, line.find(':', second + 1) - second - 1);
                // Keeps plain suffixes only: *.tar.gz passes and gives tar.gz, while *. is too
                // short and a pattern with another wildcard or a bracket names no single
                // extension.
                if (glob.size() < 3 || glob.substr(0, 2) != "*." || glob.find_first_of("*?[", 2) != std::string_view::npos)
                    continue;
                auto& list = result[mime];
                std::string extension = lower(glob.substr(2));
                if (std::find(list.begin(), list.end(), extension) == list.end())
                    list.push_back(extension);
            }
        }
        return result;
    }();
    return table;
}

// Resolves an alias by going to the content type and back; when either step gives nothing, the
// lower-cased input is returned.
std::string canonicalMimeType(std::string_view mimeType)
{
    std::string key = lower(mimeType);
    auto contentType = take(g_content_type_from_mime_type(key.c_str()));
    if (!contentType)
        return key;
    return take(g_content_type_get_mime_type(contentType->c_str())).value_or(key);
}

} // namespace

std::optional<std::string> MimeTypes::mimeTypeForExtension(std::string_view extension)
{
    if (extension.empty())
        return std::nullopt;
    std::string name = "file.";
    name += lower(extension);
    gboolean uncertain = FALSE;
    // No file data is passed, so the guess rests on the made-up name alone, such as file.pdf for
    // PDF. The uncertain flag is not consulted; an unknown type sends the lookup on to the
    // fallback table.
    auto contentType = take(g_content_type_guess(name.c_str(), nullptr, 0, &uncertain));
    if (contentType && !g_content_type_is_unknown(contentType->c_str())) {
        if (auto mime = take(g_content_type_get_mime_type(contentType->c_str())))
            return mime;
    }
    auto fallback = fallbackTypes().find(lower(extension));
    if (fallback != fallbackTypes().end())
        return fallback->second;
    return std::nullopt;
}

std::string MimeTypes::mimeTypeForPath(std::string_view path)
{
    return mimeTypeForExtension(FileManager::pathExtension(path)).value_or("application/octet-stream");
}

std::vector<std::string> MimeTypes::extensionsForMimeType(std::string_view mimeType)
{
    std::vector<std::string> extensions;
    std::string key = lower(mimeType);
    std::string canonical = canonicalMimeType(key);
    // The canonical name is tried before the given spelling, so an alias gets the extension of the
    // type it stands for.
    if (auto preferred = preferredExtensions().find(canonical); preferred != preferredExtensions().end())
        extensions.push_back(preferred->second);
    else if (auto direct = preferredExtensions().find(key); direct != preferredExtensions().end())
        extensions.push_back(direct->second);
    // Both names are searched because the glob files may list either; when they are equal, the
    // duplicate test below makes the second pass add nothing.
    for (const std::string& name : { canonical, key }) {
        auto it = globExtensions().find(name);
        if (it == globExtensions().end())
            continue;
        for (const std::string& extension : it->second) {
            if (std::find(extensions.begin(), extensions.end(), extension) == extensions.end())
                extensions.push_back(extension);
        }
    }
    return extensions;
}

std::optional<std::string> MimeTypes::preferredExtensionForMimeType(std::string_view mimeType)
{
    auto extensions = extensionsForMimeType(mimeType);
    if (extensions.empty())
        return std::nullopt;
    return extensions.front();
}

std::optional<std::string> MimeTypes::contentTypeForMimeType(std::string_view mimeType)
{
    std::string key = lower(mimeType);
    return take(g_content_type_from_mime_type(key.c_str()));
}

std::optional<std::string> MimeTypes::mimeTypeForContentType(std::string_view contentType)
{
    std::string key(contentType);
    return take(g_content_type_get_mime_type(key.c_str()));
}

bool MimeTypes::contentTypeConformsTo(std::string_view contentType, std::string_view parent)
{
    // The copies give GIO the terminated strings it needs, which a string_view does not promise.
    std::string type(contentType), super(parent);
    return g_content_type_is_a(type.c_str(), super.c_str());
}

} // namespace platform
