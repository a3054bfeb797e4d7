#pragma once
// Interim: the few paper facts the documents, spool generators and PDF
// processor read, until the print settings' own paper class lands here
// (same name, same operations; that one replaces this file whole).
// A value; safe to share between threads once made.

#include <memory>
#include <string>

#include "platform/graphics/Geometry.h"

class GBPaper {
public:
    GBPaper() = default;
    GBPaper(std::string name, platform::Size size, platform::EdgeInsets margins)
        : m_name(std::move(name)), m_size(size), m_margins(margins)
    {
    }
    static std::shared_ptr<GBPaper> paperNamed(std::string name, platform::Size size, platform::EdgeInsets margins)
    {
        return std::make_shared<GBPaper>(std::move(name), size, margins);
    }

    const std::string& name() const { return m_name; }
    platform::Size size() const { return m_size; }
    platform::EdgeInsets margins() const { return m_margins; }
    // Origin (left, top); the size less the margins.
    platform::Rect pageRect() const
    {
        return { m_margins.left, m_margins.top, m_size.width - m_margins.left - m_margins.right,
            m_size.height - m_margins.top - m_margins.bottom };
    }
    // "Auto" and "FitToPaper": the real size follows the document or the loaded paper.
    bool isFlexible() const { return m_name == "Auto" || m_name == "FitToPaper"; }
    std::shared_ptr<GBPaper> copy() const { return std::make_shared<GBPaper>(*this); }

private:
    std::string m_name;
    platform::Size m_size;
    platform::EdgeInsets m_margins;
};
