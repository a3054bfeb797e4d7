/*
 * Checks that constraints, autoresizing masks and size fitting give the frames and sizes worked
 * out by hand. The window tests share one pattern: a root view sits in a 320 x 568 window,
 * constraints are hung on it or on a scroll view inside it, layoutIfNeeded runs on the window, and
 * the frames are read back. A change to a constraint, a root frame or an intrinsic size is
 * therefore followed by another layoutIfNeeded before the next frame is checked. The autoresizing
 * and fitting tests work without a window: the first expects frames to move as soon as the parent
 * is resized, the others ask a cell for its size directly.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"

using namespace platform;

namespace layout_test {

using A = LayoutAttribute;
using R = LayoutRelation;

// A view with a fixed intrinsic size, as a label or image would have.
class SizedView : public View {
public:
    // With mask translation off, the view is not pinned to its frame, so constraints and the
    // intrinsic size decide where it goes and how large it is.
    explicit SizedView(Size s) : m_size(s) { setTranslatesAutoresizingMaskIntoConstraints(false); }
    Size intrinsicContentSize() const override { return m_size; }
    void setSize(Size s)
    {
        m_size = s;
        // Layout has already read the old size by the time a test changes it. This call reports
        // that the value is stale, so the next pass can pick up the new one.
        invalidateIntrinsicContentSize();
    }

private:
    Size m_size;
};

// One window with a root view of the same size. The root keeps its default mask translation, so a
// test can resize it with setFrame and its constraints treat that frame as given. Each test builds
// its own fixture, so no constraint carries over from one to another.
struct Fixture {
    std::shared_ptr<Window> window = makeView<Window>(Rect { 0, 0, 320, 568 });
    ViewRef root = makeView<View>(Rect { 0, 0, 320, 568 });
    Fixture() { window->addSubview(root); }
    // The new view has no frame of its own and does not translate its mask, so a test has to
    // constrain both position and size on each axis whose frame it checks.
    ViewRef child()
    {
        auto v = makeView<View>();
        v->setTranslatesAutoresizingMaskIntoConstraints(false);
        root->addSubview(v);
        return v;
    }
    // Parses one format and hangs the resulting constraints on the root. The names in the format
    // are looked up in `views` and `metrics`, so each name used must be a key there.
    void add(const std::string& format, std::map<std::string, ViewRef> views, std::map<std::string, double> metrics = {}, unsigned options = 0)
    {
        auto cs = LayoutConstraint::withVisualFormat(format, options, metrics, views);
        // A refused format comes back as an empty list, with the reason in lastVisualFormatError.
        // ASSERT_FALSE returns from add() alone, which is why add() returns void; the calling test
        // then runs on without these constraints.
        ASSERT_FALSE(cs.empty()) << LayoutConstraint::lastVisualFormatError();
        root->addConstraints(cs);
    }
};

TEST(Layout, VisualFormatsGiveHandComputedFrames)
{
    Fixture f;
    auto view = f.child();
    f.add("|-Hspacing-[view]-Hspacing-|", { { "view", view } }, { { "Hspacing", 15 } });
    f.add("V:|-20-[view(44)]", { { "view", view } });
    f.window->layoutIfNeeded();
    // The width is what the two metric gaps leave: 320 - 15 - 15 = 290.
    EXPECT_EQ(view->frame(), Rect(15, 20, 290, 44));

    // Two views with a standard gap, the second of fixed width, and a
    // superview edge at the standard distance.
    Fixture g;
    auto a = g.child(), b = g.child();
    g.add("H:|-[a]-[b(100)]-|", { { "a", a }, { "b", b } });
    g.add("V:|[a(30)]", { { "a", a } });
    // The height of b is given only by reference to a, whose 30 comes from the format before, so
    // both formats are needed for b's frame.
    g.add("V:|[b(==a)]", { { "a", a }, { "b", b } });
    g.window->layoutIfNeeded();
    EXPECT_EQ(a->frame(), Rect(20, 0, 172, 30)); // 320 - 20 - 8 - 100 - 20
    EXPECT_EQ(b->frame(), Rect(200, 0, 100, 30));

    // Superview resizes: the constraints follow.
    g.root->setFrame({ 0, 0, 568, 320 });
    g.window->layoutIfNeeded();
    // b is tied to the trailing edge and has a fixed width, so it moves rather than grows: 568 -
    // 20 - 100 = 448.
    EXPECT_EQ(b->frame(), Rect(448, 0, 100, 30));
}

TEST(Layout, TitleViewFormatsWithPriorities)
{
    // The navigation title view: "|[label]-(0@500)-|" and "[button]-(0@999)-|",
    // button 40x40 right after the label.
    Fixture f;
    auto label = std::make_shared<SizedView>(Size { 100, 24 });
    auto button = f.child();
    f.root->addSubview(label);
    f.add("|[label]-(0@500)-|", { { "label", label } });
    f.add("[button]-(0@999)-|", { { "button", button } });
    f.root->addConstraint(LayoutConstraint::make(button, A::Width, R::Equal, 40));
    f.root->addConstraint(LayoutConstraint::make(button, A::Height, R::Equal, 40));
    // Ties the button to the label's right edge as a required constraint. The label's 500 pin to
    // the superview and the button's 999 pin therefore compete as soon as the button has any
    // width.
    f.root->addConstraint(LayoutConstraint::make(button, A::Left, R::Equal, label, A::Right));
    f.root->addConstraint(LayoutConstraint::make(button, A::CenterY, R::Equal, label, A::CenterY));
    f.root->addConstraint(LayoutConstraint::make(label, A::CenterY, R::Equal, f.root, A::CenterY));
    f.root->setFrame({ 0, 0, 140, 40 });
    f.window->layoutIfNeeded();
    // At 140 wide the label's 100 and the button's 40 fill the row exactly, so the label keeps its
    // intrinsic width. Vertically both share the centre at 20: the label starts at 20 - 12 = 8,
    // the button at 20 - 20 = 0.
    EXPECT_EQ(label->frame(), Rect(0, 8, 100, 24));
    EXPECT_EQ(button->frame(), Rect(100, 0, 40, 40));

    // In a wider view the 999 pin wins over the label's hugging (250), so
    // the label stretches; the 500 pin gives way.
    f.root->setFrame({ 0, 0, 200, 40 });
    f.window->layoutIfNeeded();
    EXPECT_EQ(button->frame(), Rect(160, 0, 40, 40));
    // The button's right edge at 200 puts its left edge at 160, and the label has to reach that
    // point from 0.
    EXPECT_EQ(label->frame().width(), 160);
}

TEST(Layout, HuggingAndCompressionResistance)
{
    Fixture f;
    auto left = std::make_shared<SizedView>(Size { 100, 20 });
    auto right = std::make_shared<SizedView>(Size { 100, 20 });
    f.root->addSubview(left);
    f.root->addSubview(right);
    f.add("|[left][right]|", { { "left", left }, { "right", right } });
    f.add("V:|[left]", { { "left", left } });
    f.add("V:|[right]", { { "right", right } });
    // Room to spare: the view that hugs less grows.
    left->setContentHuggingPriority(251, LayoutAxis::Horizontal);
    f.root->setFrame({ 0, 0, 300, 100 });
    f.window->layoutIfNeeded();
    EXPECT_EQ(left->frame().width(), 100);
    EXPECT_EQ(right->frame().width(), 200);
    EXPECT_EQ(left->frame().height(), 20);

    // Too little room: the view that resists less gives way.
    right->setContentCompressionResistancePriority(749, LayoutAxis::Horizontal);
    f.root->setFrame({ 0, 0, 150, 100 });
    f.window->layoutIfNeeded();
    EXPECT_EQ(left->frame().width(), 100);
    EXPECT_EQ(right->frame().width(), 50);

    // A changed intrinsic size moves the layout on the next pass.
    left->setSize({ 60, 20 });
    f.window->layoutIfNeeded();
    EXPECT_EQ(left->frame().width(), 60);
    // Right is still 10 points short of its intrinsic 100. It cannot take them from left, because
    // left resists being squeezed below 60 more strongly than right resists, so the split is 60
    // and 150 - 60 = 90.
    EXPECT_EQ(right->frame().width(), 90);
}

TEST(Layout, UnsatisfiableConstraintIsBrokenAndReportedOnce)
{
    Fixture f;
    auto view = f.child();
    std::vector<std::string> reports;
    setUnsatisfiableConstraintHandler([&](const LayoutConstraint& c) { reports.push_back(c.identifier()); });
    f.add("|-10-[view]-10-|", { { "view", view } });
    f.add("V:|[view(20)]", { { "view", view } });
    // The edges already require a width of 320 - 10 - 10 = 300, so a required width of 50 cannot
    // hold beside them. The identifier lets the handler's report be matched to this constraint.
    auto conflicting = LayoutConstraint::make(view, A::Width, R::Equal, 50);
    conflicting->setIdentifier("too-narrow");
    f.root->addConstraint(conflicting);
    f.window->layoutIfNeeded();
    EXPECT_EQ(view->frame(), Rect(10, 0, 300, 20));
    // Forces a second pass with the same constraints. The broken one is still on the root, and it
    // must not be reported a second time.
    f.root->setNeedsLayout();
    f.window->layoutIfNeeded();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], "too-narrow");

    // Taken away again, nothing more is reported and layout goes on.
    f.root->removeConstraint(conflicting);
    f.window->layoutIfNeeded();
    EXPECT_EQ(reports.size(), 1u);
    // The handler refers to the local `reports`, so it is replaced with an empty one before the
    // vector goes out of scope and later tests cannot call into it.
    setUnsatisfiableConstraintHandler({});
}

TEST(Layout, ConstantChangesAndRemovalFollowIncrementally)
{
    Fixture f;
    auto view = f.child();
    f.add("V:|[view(20)]", { { "view", view } });
    auto leading = LayoutConstraint::make(view, A::Leading, R::Equal, f.root, A::Leading, 1, 10);
    auto width = LayoutConstraint::make(view, A::Width, R::Equal, f.root, A::Width, 0.5, 0);
    // No host is named here. Activation picks one itself, and since both constraints relate the
    // view to its superview, that host is the root.
    LayoutConstraint::activate({ leading, width });
    EXPECT_EQ(leading->host(), f.root.get());
    f.window->layoutIfNeeded();
    EXPECT_EQ(view->frame(), Rect(10, 0, 160, 20));
    // Changes the constant of an active constraint in place, without removing and adding it. The
    // next pass must still notice it and move the view from 10 to 30.
    leading->setConstant(30);
    f.window->layoutIfNeeded();
    EXPECT_EQ(view->frame().x(), 30);
    // Removing the view drops the constraints that name it.
    view->removeFromSuperview();
    EXPECT_FALSE(leading->isActive());
    // The height and top constraints from the visual format name the removed view too, so the root
    // is left with none, not just without the two that were activated by hand.
    EXPECT_TRUE(f.root->constraints().empty());
}

TEST(Layout, MalformedFormatsAreRefused)
{
    Fixture f;
    auto view = f.child();
    // Each format fails in its own way: a bracket left open, a metric that is not in the map, a
    // view that is not in the map, a gap with nothing after it, and a second view cut off after
    // its bracket.
    for (const char* format : { "|-[view", "|-(>=foo)-[view]", "[nosuch]", "H:|-8-", "[view]-[" }) {
        auto cs = LayoutConstraint::withVisualFormat(format, 0, {}, { { "view", view } });
        EXPECT_TRUE(cs.empty()) << format;
        EXPECT_FALSE(LayoutConstraint::lastVisualFormatError().empty()) << format;
    }
    // The format itself is well formed, but `|` stands for the superview's edge and this view has
    // no superview, so there is nothing to tie it to.
    auto orphan = makeView<View>();
    EXPECT_TRUE(LayoutConstraint::withVisualFormat("|[v]|", 0, {}, { { "v", orphan } }).empty());
}

TEST(Layout, AutoresizingMasksFollowTheSuperview)
{
    auto parent = makeView<View>(Rect { 0, 0, 100, 100 });
    auto fill = makeView<View>(Rect { 10, 10, 80, 80 });
    fill->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    auto corner = makeView<View>(Rect { 80, 80, 10, 10 });
    corner->setAutoresizingMask(AutoresizingFlexibleLeftMargin | AutoresizingFlexibleTopMargin);
    auto centred = makeView<View>(Rect { 40, 40, 20, 20 });
    centred->setAutoresizingMask(AutoresizingFlexibleLeftMargin | AutoresizingFlexibleRightMargin);
    for (auto& v : { fill, corner, centred })
        parent->addSubview(v);
    // The parent grows by 100 across and 50 down, and each flexible part takes up that growth. The
    // filling view gets 80 + 100 by 80 + 50, the corner view moves to 80 + 100 and 80 + 50, and
    // the centred one splits the 100 between its equal side margins, giving x = 40 + 50 = 90. Its
    // vertical place stays, as its mask has no vertical flag.
    parent->setFrame({ 0, 0, 200, 150 });
    EXPECT_EQ(fill->frame(), Rect(10, 10, 180, 130));
    EXPECT_EQ(corner->frame(), Rect(180, 130, 10, 10));
    EXPECT_EQ(centred->frame(), Rect(90, 40, 20, 20));
}

// Pages chained inside a scroll view, each as large as the scroll view's
// frame, with the first and last tied to its edges: the edges are those of
// the content, which grows to hold the pages, and scrolling keeps them put.
TEST(Layout, ScrollViewEdgesAreItsContentsEdges)
{
    Fixture f;
    auto scroll = makeView<ScrollView>(Rect { 10, 20, 300, 200 });
    f.root->addSubview(scroll);
    std::vector<ViewRef> pages;
    for (int i = 0; i < 3; ++i) {
        auto page = makeView<View>();
        page->setTranslatesAutoresizingMaskIntoConstraints(false);
        scroll->addSubview(page);
        // Width and height refer to the scroll view's own frame, 300 x 200, while its edges refer
        // to the content. Without these two constraints the pages would have no size, and the
        // content could not be derived from them.
        scroll->addConstraint(LayoutConstraint::make(page, A::Width, R::Equal, scroll, A::Width));
        scroll->addConstraint(LayoutConstraint::make(page, A::Height, R::Equal, scroll, A::Height));
        scroll->addConstraints(LayoutConstraint::withVisualFormat("V:|[p]|", 0, {}, { { "p", page } }));
        if (pages.empty())
            scroll->addConstraints(LayoutConstraint::withVisualFormat("H:|[p]", 0, {}, { { "p", page } }));
        else
            scroll->addConstraints(LayoutConstraint::withVisualFormat("H:[a]-0-[p]", 0, {}, { { "a", pages.back() }, { "p", page } }));
        pages.push_back(page);
    }
    // Closes the chain. Naming the far edge is what makes the content width follow from the
    // constraints: three pages of 300 give 900.
    scroll->addConstraints(LayoutConstraint::withVisualFormat("H:[p]|", 0, {}, { { "p", pages.back() } }));
    f.window->layoutIfNeeded();
    EXPECT_EQ(scroll->contentSize(), (Size { 900, 200 }));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(pages[i]->frame(), Rect(300.0 * i, 0, 300, 200)) << i;

    scroll->setContentOffset({ 300, 0 });
    f.window->layoutIfNeeded();
    // Page frames are in content coordinates, so scrolling by one page leaves the second page at x
    // = 300 and the content size as it was.
    EXPECT_EQ(pages[1]->frame(), Rect(300, 0, 300, 200));
    EXPECT_EQ(scroll->contentSize(), (Size { 900, 200 }));

    // A content size set by hand stays on an axis no constraint fixes.
    auto plain = makeView<ScrollView>(Rect { 0, 0, 100, 100 });
    f.root->addSubview(plain);
    plain->setContentSize({ 100, 500 });
    auto top = makeView<View>();
    top->setTranslatesAutoresizingMaskIntoConstraints(false);
    plain->addSubview(top);
    // Neither this format nor the next one names the scroll view's bottom or right edge, so the
    // content size is left alone on both axes.
    plain->addConstraints(LayoutConstraint::withVisualFormat("V:|-10-[t(40)]", 0, {}, { { "t", top } }));
    plain->addConstraints(LayoutConstraint::withVisualFormat("H:|-5-[t(50)]", 0, {}, { { "t", top } }));
    f.window->layoutIfNeeded();
    EXPECT_EQ(plain->contentSize(), (Size { 100, 500 }));
    EXPECT_EQ(top->frame(), Rect(5, 10, 50, 40));
}

TEST(Layout, FittingSizeOfSelfSizingContent)
{
    auto cell = makeView<View>(Rect { 0, 0, 320, 44 });
    auto label = std::make_shared<SizedView>(Size { 120, 60 });
    cell->addSubview(label);
    cell->addConstraints(LayoutConstraint::withVisualFormat("|-15-[l]-15-|", 0, {}, { { "l", label } }));
    cell->addConstraints(LayoutConstraint::withVisualFormat("V:|-10-[l]-10-|", 0, {}, { { "l", label } }));
    // The width target is held just below required, while the height of 0 is wanted only weakly.
    // The label therefore stretches from 120 to 290 to fill the width, but its height of 60
    // resists, giving 10 + 60 + 10 = 80.
    Size fitted = cell->systemLayoutSizeFitting({ 320, 0 }, priority::required - 1, priority::fittingSizeLevel);
    EXPECT_EQ(fitted, (Size { 320, 80 }));
}

TEST(Layout, WrappedLabelSizesItsCell)
{
    // An information cell: a wrapped label pinned 7 points inside.
    auto cell = makeView<View>(Rect { 0, 0, 300, 44 });
    auto label = makeView<Label>();
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Zero lifts the limit on the number of lines, so the label's height can grow with the wrapped
    // text.
    label->setNumberOfLines(0);
    label->setFont(Font("DejaVu Sans", 14));
    label->setText("The printer could not be reached. Make sure it is switched on and joined to the same Wi-Fi network.");
    cell->addSubview(label);
    std::map<std::string, ViewRef> views { { "view", label } };
    std::map<std::string, double> metrics { { "Hspacing", 7 }, { "Vspacing", 7 } };
    cell->addConstraints(LayoutConstraint::withVisualFormat("|-Hspacing-[view]-Hspacing-|", 0, metrics, views));
    cell->addConstraints(LayoutConstraint::withVisualFormat("V:|-Vspacing-[view]-Vspacing-|", 0, metrics, views));
    Size fitted = cell->systemLayoutSizeFitting({ 300, 0 }, priority::required - 1, priority::fittingSizeLevel);
    // The label is 300 - 7 - 7 = 286 wide, so the text is measured at that width with the same
    // font. Taking the expected height from the measurement keeps the test from depending on exact
    // font metrics; the two 7 point gaps add the 14.
    double text = TextLayout::measure(label->text(), label->font(), 286, 0).height;
    EXPECT_GT(text, 40); // several lines
    EXPECT_EQ(fitted, (Size { 300, text + 14 }));
}

namespace layout_priority_test {

using A = LayoutAttribute;
using R = LayoutRelation;

// Returns the same constraint it was given, so a priority can be set inside an addConstraint call.
// It has to be set before the constraint goes to the view.
LayoutConstraintRef at(LayoutConstraintRef c, double priority)
{
    c->setPriority(priority);
    return c;
}

struct FrameCase {
    const char* name;
    // Adds the constraints of `view` (inside `root`, 320 x 568).
    std::function<void(View& root, const ViewRef& rootRef, const ViewRef& view)> build;
    // A negative value means there is no intrinsic size on that axis. The loop below checks the
    // height and supplies a fixed 44 when it is negative.
    Size intrinsic;
    Rect expected;
};

class IntrinsicView : public View {
public:
    explicit IntrinsicView(Size s) : m_size(s) { setTranslatesAutoresizingMaskIntoConstraints(false); }
    Size intrinsicContentSize() const override { return m_size; }

private:
    Size m_size;
};

} // namespace layout_priority_test

TEST(Layout, PrioritiesRankStrictlyInFrames)
{
    using namespace layout_priority_test;
    // Each case sets priorities one step apart and expects the higher to win outright, however
    // many weaker ones agree against it. In the first, the trailing edge at 300 and the width of
    // 280 both ask for 280 at 750, yet the single 751 keeps the width at 100.
    const FrameCase cases[] = {
        { "a width at 751 holds against a trailing edge and a width at 750",
            [](View& root, const ViewRef& r, const ViewRef& v) {
                root.addConstraint(LayoutConstraint::make(v, A::Left, R::Equal, r, A::Left, 1, 20));
                root.addConstraint(at(LayoutConstraint::make(v, A::Width, R::Equal, 100), 751));
                root.addConstraint(at(LayoutConstraint::make(v, A::Right, R::Equal, r, A::Right, 1, -20), 750));
                root.addConstraint(at(LayoutConstraint::make(v, A::Width, R::Equal, 280), 750));
            },
            { -1, -1 }, { 20, 10, 100, 44 } },
        { "compression resistance at 750 holds against two widths at 749",
            [](View& root, const ViewRef& r, const ViewRef& v) {
                root.addConstraint(LayoutConstraint::make(v, A::Left, R::Equal, r, A::Left, 1, 8));
                root.addConstraint(at(LayoutConstraint::make(v, A::Width, R::Equal, 40), 749));
                root.addConstraint(at(LayoutConstraint::make(v, A::Width, R::LessThanOrEqual, 40), 749));
            },
            { 80, 44 }, { 8, 10, 80, 44 } },
        { "a width at 251 stretches a view that hugs at 250",
            [](View& root, const ViewRef& r, const ViewRef& v) {
                root.addConstraint(LayoutConstraint::make(v, A::Left, R::Equal, r, A::Left));
                root.addConstraint(at(LayoutConstraint::make(v, A::Width, R::Equal, 200), 251));
            },
            { 80, 44 }, { 0, 10, 200, 44 } },
        { "a width at 249 gives way to hugging at 250",
            [](View& root, const ViewRef& r, const ViewRef& v) {
                root.addConstraint(LayoutConstraint::make(v, A::Left, R::Equal, r, A::Left));
                root.addConstraint(at(LayoutConstraint::make(v, A::Width, R::Equal, 200), 249));
            },
            { 80, 44 }, { 0, 10, 80, 44 } },
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = makeView<Window>(Rect { 0, 0, 320, 568 });
        auto root = makeView<View>(Rect { 0, 0, 320, 568 });
        window->addSubview(root);
        ViewRef view = std::make_shared<IntrinsicView>(c.intrinsic);
        root->addSubview(view);
        // Common to the cases, so `build` deals with the horizontal axis alone; this is where the
        // 10 in each expected frame comes from.
        root->addConstraint(LayoutConstraint::make(view, A::Top, R::Equal, root, A::Top, 1, 10));
        if (c.intrinsic.height < 0)
            root->addConstraint(LayoutConstraint::make(view, A::Height, R::Equal, 44));
        c.build(*root, root, view);
        window->layoutIfNeeded();
        EXPECT_EQ(view->frame(), c.expected);
    }
}

} // namespace layout_test
