#pragma once
// Interim: the content composition facts the image document reads, until
// the print settings' own class lands here (same name, same operations;
// that one replaces this file whole). A value.

#include <memory>
#include <string>

#include "platform/graphics/Geometry.h"

class GBContentComposition {
public:
    GBContentComposition() = default;
    GBContentComposition(std::string name, int mode) : m_name(std::move(name)), m_mode(mode) { }
    GBContentComposition(std::string name, int mode, platform::Size contentSize)
        : m_name(std::move(name)), m_mode(mode), m_contentSizeSpecified(true), m_contentSize(contentSize)
    {
    }
    const std::string& name() const { return m_name; }
    int compositionMode() const { return m_mode; }
    bool isContentSizeSpecified() const { return m_contentSizeSpecified; }
    platform::Size contentSize() const { return m_contentSize; }
    bool isCustomContentSize() const { return m_name == "custom-composition"; }
    std::shared_ptr<GBContentComposition> copy() const { return std::make_shared<GBContentComposition>(*this); }

private:
    std::string m_name;
    int m_mode { 0 };
    bool m_contentSizeSpecified { false };
    platform::Size m_contentSize;
};
