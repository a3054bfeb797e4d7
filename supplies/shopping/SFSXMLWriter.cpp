/*
 * Builds an XML document in memory by passing each call on to libxml2's text writer, which keeps
 * track of the open elements and does the escaping. The writer and the buffer behind it are
 * created on first use and belong to the object. Calls must follow document order: an element is
 * started, then gets its attributes, then its content, and is ended. The result can be copied out
 * once the writer has been flushed.
 */
#include "supplies/shopping/SFSXMLWriter.h"

#include <libxml/xmlwriter.h>

namespace sfs_xml_writer {

// The pointer lives only as long as the string. A temporary passed in lasts until the end of the
// full expression, which covers the libxml2 call.
const xmlChar* chars(const std::string& text)
{
    return reinterpret_cast<const xmlChar*>(text.c_str());
}

std::string qualified(const std::string& name, const std::optional<std::string>& prefix)
{
    return prefix ? *prefix + ":" + name : name;
}

} // namespace sfs_xml_writer

SFSXMLWriter::~SFSXMLWriter()
{
    // The writer goes first, because freeing it flushes what it still holds into the buffer.
    if (m_writer)
        xmlFreeTextWriter(m_writer);
    if (m_buffer)
        xmlBufferFree(m_buffer);
}

// The buffer has to exist before the writer that is bound to it. Null means that creation failed,
// and the next call tries again.
xmlTextWriterPtr SFSXMLWriter::writer()
{
    if (!m_buffer)
        m_buffer = xmlBufferCreate();
    if (!m_writer && m_buffer)
        m_writer = xmlNewTextWriterMemory(m_buffer, 0);
    return m_writer;
}

bool SFSXMLWriter::startDocument()
{
    auto* out = writer();
    return out && xmlTextWriterStartDocument(out, nullptr, "UTF-8", nullptr) >= 0;
}

bool SFSXMLWriter::endDocument()
{
    auto* out = writer();
    return out && xmlTextWriterEndDocument(out) >= 0;
}

bool SFSXMLWriter::startElement(const std::string& name, const std::optional<std::string>& prefix)
{
    auto* out = writer();
    return out && xmlTextWriterStartElement(out, sfs_xml_writer::chars(sfs_xml_writer::qualified(name, prefix))) >= 0;
}

bool SFSXMLWriter::startElement(const std::string& name, const std::optional<std::string>& prefix, const std::optional<std::string>& type)
{
    if (!startElement(name, prefix))
        return false;
    return !type || addElementAttribute("type", std::nullopt, type);
}

bool SFSXMLWriter::addElementAttribute(const std::string& name, const std::optional<std::string>& prefix, const std::optional<std::string>& value)
{
    if (!value)
        return true;
    auto* out = writer();
    return out
        && xmlTextWriterWriteAttribute(out, sfs_xml_writer::chars(sfs_xml_writer::qualified(name, prefix)), sfs_xml_writer::chars(*value)) >= 0;
}

bool SFSXMLWriter::addElementContent(const std::string& text)
{
    if (text.empty())
        return true;
    auto* out = writer();
    return out && xmlTextWriterWriteString(out, sfs_xml_writer::chars(text)) >= 0;
}

bool SFSXMLWriter::addCDataContent(const std::string& text)
{
    if (text.empty())
        return true;
    auto* out = writer();
    if (!out)
        return false;
    // A "]]>" inside would end the section early: it is split across two
    // sections, so the reader gets the text back unchanged.
    std::size_t from = 0;
    // Each cut falls after the two brackets: "a ]]> b" becomes the sections "a ]]" and "> b".
    for (std::size_t end = text.find("]]>"); end != std::string::npos; end = text.find("]]>", from)) {
        if (xmlTextWriterWriteCDATA(out, sfs_xml_writer::chars(text.substr(from, end + 2 - from))) < 0)
            return false;
        from = end + 2;
    }
    return xmlTextWriterWriteCDATA(out, sfs_xml_writer::chars(text.substr(from))) >= 0;
}

bool SFSXMLWriter::addElement(const std::string& name, const std::optional<std::string>& prefix, const std::optional<std::string>& type,
    const std::string& content)
{
    return startElement(name, prefix, type) && addElementContent(content) && endElement();
}

bool SFSXMLWriter::endElement()
{
    auto* out = writer();
    return out && xmlTextWriterEndElement(out) >= 0;
}

std::optional<std::string> SFSXMLWriter::XMLData() const
{
    // Output may still be waiting in the writer, and the buffer alone would then be incomplete.
    if (m_writer)
        xmlTextWriterFlush(m_writer);
    if (!m_buffer || xmlBufferLength(m_buffer) <= 0)
        return std::nullopt;
    return std::string(reinterpret_cast<const char*>(xmlBufferContent(m_buffer)), std::size_t(xmlBufferLength(m_buffer)));
}
