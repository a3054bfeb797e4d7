#pragma once
// The clipboard that copy, cut and paste go through. Without the window
// host it is the application's own; the window host mirrors it with the
// desktop's clipboard: it hears every string the application copies and
// puts what the desktop holds in before a paste.
// Lives on the main thread with the views it serves.

#include <functional>
#include <optional>
#include <string>

namespace platform {

class Pasteboard {
public:
    static Pasteboard& general();

    // The text on the clipboard, if there is any.
    [[nodiscard]] const std::optional<std::string>& string() const { return m_string; }
    // Copies `text`: the desktop hears of it when the host listens.
    void setString(const std::string& text);
    void clear() { m_string.reset(); }

    // For the window host: told of each string the application copies.
    void setCopyObserver(std::function<void(const std::string&)> observer) { m_copyObserver = std::move(observer); }
    // For the window host: what the desktop's clipboard holds now (nothing
    // when it holds no text); the copy observer is not told.
    void takeDesktopString(std::optional<std::string> text) { m_string = std::move(text); }

private:
    Pasteboard() = default;
    std::optional<std::string> m_string;
    std::function<void(const std::string&)> m_copyObserver;
};

} // namespace platform
