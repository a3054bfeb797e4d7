#pragma once
// A web view engine for the archiving tests that answers the page script's
// calls from a table instead of running a page: each scripted page has its
// start answers, head, and the style and element portions it hands out in
// turn, and frames by id. Loads of the addresses in the table finish (on
// a later run-loop pass), others fail. Every evaluated text is logged.
// Main thread only.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/WebView.h"

namespace webarchive_testing {

struct ScriptedPage {
    std::string title;
    std::string type { "html" };
    std::string url;
    std::string baseURL;
    std::string head { "<title>page</title>" };
    std::string stylesBegin { "endStylesIteration" };
    std::vector<std::string> stylePortions;
    std::string elementsBegin { "beginOfElementsIteration" };
    std::vector<std::string> elementPortions;
    std::map<std::string, std::string> frames; // frame id -> address of a page in the table
};

// Helpers that build the script's answers.
std::string fields(const std::vector<std::string>& parts);
std::string portion(const std::vector<std::string>& commands);
std::string attributes(const std::vector<std::pair<std::string, std::string>>& entries);
std::string element(const std::string& tag, const std::string& attributes = {}, const std::string& style = {},
    const std::string& text = {});
std::string text(const std::string& text);
std::string begin(const std::string& tag, const std::string& attributes = {}, const std::string& style = {});
std::string end(const std::string& tag);

class ScriptedPages {
public:
    std::map<std::string, ScriptedPage> pages; // by address
    std::vector<std::string> log;
    int installs { 0 };
    // Called before a style portion is answered (its index in the page).
    std::function<void(std::size_t)> beforeStylePortion;
    std::function<void(std::size_t)> beforeElementPortion;
    // Installs an engine factory over this table for new web views; the
    // destructor puts the built-in engine back.
    void install();
    ~ScriptedPages();
};

class ScriptedPageEngine : public platform::WebViewEngine {
public:
    explicit ScriptedPageEngine(std::shared_ptr<ScriptedPages> pages) : m_pages(std::move(pages)) { }
    void load(platform::WebView& view, const platform::WebRequest& request) override;
    void loadContent(platform::WebView& view, const platform::Data&, const std::string&, const std::string&) override;
    std::string evaluateScript(platform::WebView& view, const std::string& script) override;

private:
    const ScriptedPage* current() const;
    std::shared_ptr<ScriptedPages> m_pages;
    std::string m_top;
    std::string m_document;
    bool m_installed { false };
    std::size_t m_style { 0 };
    std::size_t m_element { 0 };
};

} // namespace webarchive_testing
