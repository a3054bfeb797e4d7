/*
 * Keeps the Box record of a file and derives its URL, id, date and size from it; until setBoxFile
 * has stored a record, the getters give nothing or the base class's size.
 */
#include "ContentProviders/DocumentsStorage/CloudStorage/Box/MPBoxCloudStorageFile.h"

#include "ContentProviders/DocumentsStorage/CloudStorage/Box/MPBoxCloudStorageFolder.h"

void MPBoxCloudStorageFile::setBoxFile(const platform::box::Item& file)
{
    if (m_boxFile && *m_boxFile == file)
        return;
    m_boxFile = file;
    auto folder = std::dynamic_pointer_cast<MPCloudStorageItem>(parent());
    if (!file.name) {
        setURL(*platform::URL::parse("file:"));
        return;
    }
    // Without a folder above, the name goes below "/": a.pdf becomes /Docs/a.pdf in Docs, but
    // /a.pdf alone.
    const platform::URL base = folder ? folder->URL() : platform::URL::fileURLWithPath("/", true);
    setURL(base.appendingPathComponent(*file.name));
}

std::optional<std::string> MPBoxCloudStorageFile::identifier() const
{
    if (!m_boxFile)
        return std::nullopt;
    return m_boxFile->id;
}

std::optional<platform::Date> MPBoxCloudStorageFile::modificationDate() const
{
    return m_boxFile ? m_boxFile->modifiedAt : std::nullopt;
}

std::int64_t MPBoxCloudStorageFile::size() const
{
    return m_boxFile ? m_boxFile->size : MPCloudStorageFile::size();
}
