// The visual format language of layout constraints:
//   (H:|V:)? (| connection)? [view(predicates)] (connection [view])* (connection |)?
// A connection is "" (touching), "-" (standard spacing), "-n-", "-metric-"
// or "-(predicate, ...)-"; a predicate is (== | <= | >=)? (number | metric | view) (@priority)?.

#include <cctype>
#include <iostream>
#include <optional>

#include "platform/ui/LayoutConstraint.h"

namespace platform {

namespace {

// Used for a bare "-" only: 8 between two views, 20 between a view and its superview's edge.
// "|-[a]-[b]-|" thus gets 20, 8 and 20.
constexpr double kStandardSpacing = 8;
constexpr double kSuperviewSpacing = 20;

// One message per thread, so parsing on one thread does not overwrite what another is about to
// read. Each parse clears it first, so it is empty after a success.
thread_local std::string t_lastError;

// The defaults give a plain "50" its meaning: exactly 50, at priority 1000. When a view is named
// the constant stays 0, so "(==b)" asks for the same size as b.
struct Predicate {
    LayoutRelation relation { LayoutRelation::Equal };
    double constant { 0 };
    ViewRef view; // the object is another view
    double priority { 1000 };
};

// Reads the text from left to right with one cursor, i, which never passes the end of s; the
// compare calls at i depend on that. It holds references, so the text and both maps must outlive
// it.
struct Parser {
    const std::string& s;
    std::size_t i { 0 };
    const std::map<std::string, double>& metrics;
    const std::map<std::string, ViewRef>& views;
    std::string error;

    // Keeps the first message, which is closest to the cause, and returns false so a caller can
    // report and leave in one statement.
    bool fail(const std::string& message)
    {
        if (error.empty())
            error = message + " at position " + std::to_string(i);
        return false;
    }
    bool atEnd() const { return i >= s.size(); }
    char peek() const { return atEnd() ? '\0' : s[i]; }
    bool accept(char c)
    {
        if (peek() != c)
            return false;
        ++i;
        return true;
    }
    std::string identifier()
    {
        std::size_t start = i;
        while (!atEnd() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_'))
            ++i;
        return s.substr(start, i - start);
    }
    // A lone sign or dot is no number: the cursor goes back and the caller may try a name. A sign
    // is part of the number, so in "[a]--5-[b]" the connection takes the first dash, this reads
    // -5, and the last dash closes the connection.
    std::optional<double> number()
    {
        std::size_t start = i;
        if (peek() == '-' || peek() == '+')
            ++i;
        while (!atEnd() && (std::isdigit(static_cast<unsigned char>(s[i])) || s[i] == '.'))
            ++i;
        if (i == start || (i == start + 1 && !std::isdigit(static_cast<unsigned char>(s[start]))) ) {
            i = start;
            return std::nullopt;
        }
        return std::stod(s.substr(start, i - start));
    }
    // A number or a metric name.
    std::optional<double> constant()
    {
        if (auto n = number())
            return n;
        std::size_t start = i;
        std::string name = identifier();
        auto it = metrics.find(name);
        if (name.empty() || it == metrics.end()) {
            // Going back lets predicate() read the same name again as a view. A metric is looked
            // up first and so wins over a view of the same name.
            i = start;
            return std::nullopt;
        }
        return it->second;
    }

    // Reads relation, object and priority in that order; "(>=b@750)" gives GreaterThanOrEqual,
    // view b and 750. Without a relation sign the default Equal stands.
    bool predicate(Predicate& p, bool allowViews)
    {
        if (s.compare(i, 2, "==") == 0) {
            i += 2;
        } else if (s.compare(i, 2, "<=") == 0) {
            p.relation = LayoutRelation::LessThanOrEqual;
            i += 2;
        } else if (s.compare(i, 2, ">=") == 0) {
            p.relation = LayoutRelation::GreaterThanOrEqual;
            i += 2;
        }
        if (auto c = constant()) {
            p.constant = *c;
        } else {
            std::string name = identifier();
            auto it = views.find(name);
            // The name has been read by now, so the position in the message is just behind it: for
            // "[a(foo)]" it is 6. Spacings come here with allowViews false, as a distance cannot
            // be another view's size.
            if (!allowViews || name.empty() || it == views.end())
                return fail(name.empty() ? "expected a number, metric or view" : "unknown metric or view '" + name + "'");
            p.view = it->second;
        }
        if (accept('@')) {
            auto pr = constant();
            if (!pr)
                return fail("expected a priority");
            p.priority = *pr;
        }
        return true;
    }

    // Each entry becomes a constraint of its own, so "(>=50,<=100)" sets a lower and an upper
    // limit together.
    bool predicateList(std::vector<Predicate>& out, bool allowViews)
    {
        if (!accept('('))
            return fail("expected '('");
        do {
            Predicate p;
            if (!predicate(p, allowViews))
                return false;
            out.push_back(p);
        } while (accept(','));
        if (!accept(')'))
            return fail("expected ')'");
        return true;
    }

    // After a view or '|': the connection up to the next '[' or '|'.
    // Returns false on error; `present` tells whether there was any.
    bool connection(std::vector<Predicate>& out, bool& present, bool& standard)
    {
        // Three outcomes succeed: no dash, meaning touching, leaves both flags false; a bare dash
        // sets both; a dash with a value sets present alone and fills the list. The caller must
        // pass an empty list, since entries are appended.
        present = false;
        standard = false;
        if (!accept('-'))
            return true;
        present = true;
        if (peek() == '[' || peek() == '|') {
            standard = true;
            return true;
        }
        if (peek() == '(') {
            if (!predicateList(out, false))
                return false;
        } else {
            Predicate p;
            auto c = constant();
            if (!c)
                return fail("expected a spacing");
            p.constant = *c;
            out.push_back(p);
        }
        // A value needs a dash on both sides: "[a]-10[b]" fails here, while in "[a]-[b]" the
        // single dash was accepted above.
        if (!accept('-'))
            return fail("expected '-'");
        return true;
    }
};

// The constraint reads a.aa (relation) b.ba * 1 + constant. A fixed size passes a null b with
// NotAnAttribute, leaving just the constant.
void addConstraint(std::vector<LayoutConstraintRef>& out, const ViewRef& a, LayoutAttribute aa, LayoutRelation r,
    const ViewRef& b, LayoutAttribute ba, double constant, double priority)
{
    auto c = LayoutConstraint::make(a, aa, r, b, ba, 1, constant);
    c->setPriority(priority);
    out.push_back(c);
}

} // namespace

const std::string& LayoutConstraint::lastVisualFormatError() { return t_lastError; }

// Makes one pass over the text, turning each size and connection into constraints as soon as both
// its ends are known, then adds the alignments. The result is all or nothing: an error anywhere
// gives an empty list, even if earlier parts were well formed.
std::vector<LayoutConstraintRef> LayoutConstraint::withVisualFormat(const std::string& format, unsigned options,
    const std::map<std::string, double>& metrics, const std::map<std::string, ViewRef>& views)
{
    // Spaces are dropped before parsing, so positions in error messages count in the shortened
    // text, with "H:" or "V:" included.
    std::string compact;
    for (char c : format)
        if (!std::isspace(static_cast<unsigned char>(c)))
            compact += c;
    Parser p { compact, 0, metrics, views, {} };
    t_lastError.clear();
    std::vector<LayoutConstraintRef> out;

    bool vertical = false;
    if (compact.compare(0, 2, "V:") == 0) {
        vertical = true;
        p.i = 2;
    } else if (compact.compare(0, 2, "H:") == 0) {
        p.i = 2;
    }
    // From here on the axis matters only through these three attributes; without a prefix the line
    // is horizontal.
    const LayoutAttribute lead = vertical ? LayoutAttribute::Top : LayoutAttribute::Leading;
    const LayoutAttribute trail = vertical ? LayoutAttribute::Bottom : LayoutAttribute::Trailing;
    const LayoutAttribute size = vertical ? LayoutAttribute::Height : LayoutAttribute::Width;

    // Returns a new empty list in place of the constraints gathered so far, and quotes the format
    // as the caller wrote it, spaces included.
    auto finish = [&](const std::string& error) {
        t_lastError = "Unable to parse constraint format \"" + format + "\": " + error;
        std::cerr << t_lastError << "\n";
        return std::vector<LayoutConstraintRef> {};
    };

    ViewRef previous;
    bool previousIsSuperview = false;
    // A connection is read before the view it leads to is known, so it waits here until the next
    // view or the closing '|' arrives.
    std::vector<Predicate> pending;
    bool pendingPresent = false, pendingStandard = false;
    std::vector<ViewRef> lineViews;
    ViewRef superview;

    // The later item always comes first in the constraint, which keeps distances positive:
    // "[a]-10-[b]" gives b.leading = a.trailing + 10 and "[a]-10-|" gives superview.trailing =
    // a.trailing + 10. Against a superview the same edge is used on both sides, because the view
    // lies inside it. The relation also applies to the gap: "->=10-" lets it grow.
    auto connect = [&](const ViewRef& from, bool fromSuper, const ViewRef& to, bool toSuper) -> bool {
        if (!pendingPresent && pending.empty()) {
            if (fromSuper || toSuper) {
                // "|[view]": touching the edge.
                if (fromSuper)
                    addConstraint(out, to, lead, LayoutRelation::Equal, from, lead, 0, 1000);
                else
                    addConstraint(out, to, trail, LayoutRelation::Equal, from, trail, 0, 1000);
            } else {
                addConstraint(out, to, lead, LayoutRelation::Equal, from, trail, 0, 1000);
            }
            return true;
        }
        std::vector<Predicate> preds = pending;
        if (pendingStandard)
            preds.push_back(Predicate { LayoutRelation::Equal, (fromSuper || toSuper) ? kSuperviewSpacing : kStandardSpacing, nullptr, 1000 });
        for (const Predicate& pr : preds) {
            if (fromSuper)
                addConstraint(out, to, lead, pr.relation, from, lead, pr.constant, pr.priority);
            else if (toSuper)
                addConstraint(out, to, trail, pr.relation, from, trail, pr.constant, pr.priority);
            else
                addConstraint(out, to, lead, pr.relation, from, trail, pr.constant, pr.priority);
        }
        return true;
    };

    if (p.accept('|')) {
        previousIsSuperview = true;
        if (!p.connection(pending, pendingPresent, pendingStandard))
            return finish(p.error);
    }
    bool sawView = false;
    while (p.peek() == '[') {
        p.accept('[');
        std::string name = p.identifier();
        auto it = views.find(name);
        if (name.empty() || it == views.end() || !it->second)
            return finish(name.empty() ? "expected a view name" : "unknown view '" + name + "'");
        ViewRef view = it->second;
        // '|' has no name in the map, so its view is found through the listed ones: the first that
        // has a superview supplies it for both ends of the line.
        if (!superview)
            superview = view->superviewRef();
        std::vector<Predicate> sizePreds;
        if (p.peek() == '(' && !p.predicateList(sizePreds, true))
            return finish(p.error);
        if (!p.accept(']'))
            return finish("expected ']' at position " + std::to_string(p.i));
        for (const Predicate& pr : sizePreds) {
            if (pr.view)
                addConstraint(out, view, size, pr.relation, pr.view, size, pr.constant, pr.priority);
            else
                addConstraint(out, view, size, pr.relation, nullptr, LayoutAttribute::NotAnAttribute, pr.constant, pr.priority);
        }
        // Only the first view can follow the opening '|', because the flag is cleared below. A
        // first view without that bar has nothing before it and gets no position.
        if (previousIsSuperview) {
            if (!superview)
                return finish("'|' names the superview of a view that has none");
            connect(superview, true, view, false);
        } else if (previous) {
            connect(previous, false, view, false);
        }
        lineViews.push_back(view);
        previous = view;
        previousIsSuperview = false;
        sawView = true;
        // The old connection has been used by now. Leaving it would apply its spacings again to
        // the next pair.
        pending.clear();
        if (!p.connection(pending, pendingPresent, pendingStandard))
            return finish(p.error);
    }
    if (!sawView)
        return finish("expected a view");
    // The connection read after the last view is still waiting and is used for the closing edge.
    // With no '|' it must be absent, so "[a]-10-" is an error while "[a]" alone is complete.
    if (p.accept('|')) {
        if (!superview)
            return finish("'|' names the superview of a view that has none");
        connect(previous, false, superview, true);
    } else if (pendingPresent) {
        return finish("a connection must end in a view or '|'");
    }
    // The loop stops at the first character that is not '[', so stray text such as the x in "[a]x"
    // is caught here and not silently ignored.
    if (!p.atEnd())
        return finish("unexpected '" + std::string(1, p.peek()) + "' at position " + std::to_string(p.i));

    static const std::pair<unsigned, LayoutAttribute> alignments[] = {
        { LayoutFormatAlignAllLeft, LayoutAttribute::Left }, { LayoutFormatAlignAllRight, LayoutAttribute::Right },
        { LayoutFormatAlignAllTop, LayoutAttribute::Top }, { LayoutFormatAlignAllBottom, LayoutAttribute::Bottom },
        { LayoutFormatAlignAllLeading, LayoutAttribute::Leading }, { LayoutFormatAlignAllTrailing, LayoutAttribute::Trailing },
        { LayoutFormatAlignAllCenterX, LayoutAttribute::CenterX }, { LayoutFormatAlignAllCenterY, LayoutAttribute::CenterY },
        { LayoutFormatAlignAllBaseline, LayoutAttribute::Baseline },
    };
    // Neighbours are tied in pairs, which aligns the whole line: three views with one flag give
    // two constraints, first to second and second to third. Flags may be combined, and a single
    // view gets none. The superview takes no part.
    for (auto [flag, attribute] : alignments)
        if (options & flag)
            for (std::size_t k = 1; k < lineViews.size(); ++k)
                addConstraint(out, lineViews[k - 1], attribute, LayoutRelation::Equal, lineViews[k], attribute, 0, 1000);
    return out;
}

} // namespace platform
