#pragma once
// The page renderer of the web-view and presentation generators: a fixed
// paper and printable rectangle, and no empty last page (a last page whose
// content is under one point high is not counted).
// Lives on the main thread.

#include "platform/ui/PrintPageRenderer.h"

class MPPrintPageRenderer : public platform::PrintPageRenderer {
public:
    MPPrintPageRenderer(const platform::Rect& paperRect, const platform::Rect& printableRect)
        : m_paperRect(paperRect), m_printableRect(printableRect)
    {
    }

    platform::Rect paperRect() const override { return m_paperRect; }
    platform::Rect printableRect() const override { return m_printableRect; }
    int numberOfPages() override;

private:
    platform::Rect m_paperRect;
    platform::Rect m_printableRect;
};
