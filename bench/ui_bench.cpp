// Figures of the user-interface toolkit, each printed with its ratio to a
// named reference:
// - a 200-row grouped table screen at phone size (320 x 568 points),
//   scrolled a little each frame: layout, then drawing at scale 2; the
//   reference is the 16.7 ms of one frame at 60 Hz;
// - peak memory of the process after those frames;
// - 1,000 constraints: one constant changed and solved again incrementally,
//   against building and solving the whole system from scratch; the same
//   with mixed priorities, also beside the figures of the earlier solver
//   that weighed priorities instead of ranking them; the same through the
//   layout engine (333 views, one constraint's constant moved).

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/Stopwatch.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Solver.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"

using namespace platform;

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

using benchsupport::median;

// Sorts a copy, so the caller's samples keep the order in which they were measured. The result is
// the sample at index p times the count, rounded down: 400 frames at 0.95 give index 380, the
// 381st smallest. The cap at the last index serves p = 1. The vector must hold at least one value.
double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * v.size()))];
}

class BigTable : public ViewController, public TableViewDataSource {
public:
    void loadView() override
    {
        m_table = makeView<TableView>(Screen::main().bounds(), TableViewStyle::Grouped);
        setView(m_table);
    }
    void viewDidLoad() override
    {
        setTitle("Documents");
        m_table->setDataSource(std::static_pointer_cast<TableViewDataSource>(std::static_pointer_cast<BigTable>(selfRef())));
    }
    int numberOfSections(TableView&) override { return 4; }
    // The 50 is repeated in cellForRow's numbering, and 4 x 50 gives the 200 that tableScreen
    // prints as a literal, so the three change together.
    int numberOfRows(TableView&, int) override { return 50; }
    std::optional<std::string> titleForHeader(TableView&, int s) override
    {
        std::string title = "Section ";
        title += std::to_string(s + 1);
        return title;
    }
    TableViewCellRef cellForRow(TableView& table, const IndexPath& p) override
    {
        auto cell = table.dequeueReusableCell("Row");
        // A new cell is made when the table has none to hand back. A reused one may still carry
        // its former row's texts, so both are set below in either case.
        if (!cell)
            cell = makeView<TableViewCell>(TableViewCellStyle::Value1, "Row");
        std::string title = "Scan ";
        // Numbers run on across the sections and start at 1: section 2, row 10 is 2 * 50 + 10 + 1
        // = 111, so the cell reads "Scan 111.pdf".
        title += std::to_string(p.section * 50 + p.row + 1);
        title += ".pdf";
        cell->textLabel().setText(title);
        std::string size = std::to_string(12 + p.row);
        size += " KB";
        cell->detailTextLabel()->setText(size);
        cell->setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
        return cell;
    }
    std::shared_ptr<TableView> m_table;
};

void tableScreen()
{
    auto window = makeView<Window>(Rect { 0, 0, 320, 568 });
    auto list = std::make_shared<BigTable>();
    auto nav = std::make_shared<NavigationController>(list);
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    // Finishes the first layout before the clock starts, so building the screen stays out of the
    // samples. The table read on the next line was made in loadView.
    window->layoutIfNeeded();
    auto& table = *list->m_table;
    std::printf("table: %d rows in %d sections, content %.0f points high\n", 200, table.numberOfSections(), table.contentSize().height);

    ImageRenderer renderer({ 320, 568 }, 2, true);
    std::vector<double> layout, draw, frame;
    const int frames = 400;
    double offset = 0, maxOffset = table.maximumContentOffset().y;
    for (int i = 0; i < frames; ++i) {
        // Past the end the content jumps back to the top, and that jump is timed like the other
        // frames. maxOffset was read once, after the first layout, so the table's height must stay
        // the same during the loop.
        offset += 23;
        if (offset > maxOffset)
            offset = 0;
        // Moving the content counts as layout, since the scroll is what gives layoutIfNeeded its
        // work.
        auto t0 = Clock::now();
        table.setContentOffset({ 0, offset });
        window->layoutIfNeeded();
        auto t1 = Clock::now();
        renderView(*window, renderer.context());
        auto t2 = Clock::now();
        layout.push_back(ms(t1 - t0));
        draw.push_back(ms(t2 - t1));
        frame.push_back(ms(t2 - t0));
    }
    const double budget = 1000.0 / 60;
    std::printf("frame (layout + draw at scale 2): median %.3f ms, 95th percentile %.3f ms; ratio to the 16.7 ms frame: %.3f\n",
        median(frame), percentile(frame, 0.95), median(frame) / budget);
    std::printf("  layout: median %.3f ms; draw: median %.3f ms\n", median(layout), median(draw));
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in KiB, so dividing by 1024 makes MiB. The peak covers the whole
    // process since its start.
    std::printf("peak memory after %d frames: %.1f MiB (resident)\n", frames, usage.ru_maxrss / 1024.0);
}

// Builds x0 = 0 and x(i) = x(i-1) + 8 up to x1000, which comes to 8000. Making the system anew is
// timed against swapping one link in the middle of a system that stays alive.
void solverChain()
{
    const int n = 1000;
    auto build = [&](Solver& solver, std::vector<SolverVariable>& vars, std::vector<SolverConstraint>& cs) {
        vars.clear();
        for (int i = 0; i <= n; ++i)
        {
            std::string name = "x";
            name += std::to_string(i);
            vars.emplace_back(name);
        }
        cs.clear();
        // Fixes the start of the chain, as the links state distances between neighbours and no
        // position. It also fills cs[0], which puts the link into x(i) at cs[i]; the change loop
        // below relies on that for cs[500].
        cs.push_back(makeConstraint(vars[0], RelationalOperator::Equal, 0));
        for (int i = 1; i <= n; ++i)
            cs.push_back(makeConstraint(vars[i], RelationalOperator::Equal, vars[i - 1] + LinearExpression(8)));
        for (auto& c : cs)
            solver.addConstraint(c);
        solver.updateVariables();
    };
    std::vector<double> scratch;
    for (int r = 0; r < 5; ++r) {
        auto t0 = Clock::now();
        Solver s;
        std::vector<SolverVariable> v;
        std::vector<SolverConstraint> c;
        build(s, v, c);
        scratch.push_back(ms(Clock::now() - t0));
    }
    Solver solver;
    std::vector<SolverVariable> vars;
    std::vector<SolverConstraint> cs;
    build(solver, vars, cs);
    std::vector<double> incremental;
    for (int r = 0; r < 200; ++r) {
        auto t0 = Clock::now();
        // The constant is part of the constraint, so changing it means taking the old one out and
        // adding a new one. cs[500] must hold the constraint now in the solver, or the next round
        // would remove the wrong one.
        solver.removeConstraint(cs[500]);
        // The gap cycles through 8 to 14, so from the second round on it differs from the one
        // before. The last round, r = 199, leaves 8 + 3 = 11, and the last x is then 8003.
        cs[500] = makeConstraint(vars[500], RelationalOperator::Equal, vars[499] + LinearExpression(8 + (r % 7)));
        solver.addConstraint(cs[500]);
        solver.updateVariables();
        incremental.push_back(ms(Clock::now() - t0));
    }
    std::printf("solver, 1000 chained constraints: one constant changed %.3f ms, from scratch %.3f ms; ratio %.4f (last x = %.0f)\n",
        median(incremental), median(scratch), median(incremental) / median(scratch), vars[n].value());
}

// 1,000 chained constraints with mixed priorities: 800 links each want a
// gap of 8 at one of four priorities, and every fourth variable is also
// pulled toward a position of its own at a weaker priority, so the levels
// compete.
void solverMixedPriorities()
{
    const int n = 800;
    // Indexed by i % 4: the link into m4 gets 750, m5 751, m6 500 and m7 250.
    const double priorities[] = { 750, 751, 500, 250 };
    auto build = [&](Solver& solver, std::vector<SolverVariable>& vars, std::vector<SolverConstraint>& cs) {
        vars.clear();
        for (int i = 0; i <= n; ++i) {
            std::string name = "m";
            name += std::to_string(i);
            vars.emplace_back(name);
        }
        cs.clear();
        cs.push_back(makeConstraint(vars[0], RelationalOperator::Equal, 0));
        for (int i = 1; i <= n; ++i) {
            double p = priorities[i % 4];
            // Here p is 750, so the pull has priority 550: above the links at 500 and 250, below
            // those at 750 and 751. Even gaps of 8 would put m4 at 32 while the pull wants 40.
            // With priorities ranked, the link into m3 at 250 gives way: m1 = 8, m2 = 16, m3 = 32,
            // m4 = 40.
            if (i % 4 == 0)
                cs.push_back(makeConstraint(vars[i], RelationalOperator::Equal, 10.0 * i, strength::fromPriority(p - 200)));
            cs.push_back(makeConstraint(vars[i], RelationalOperator::Equal, vars[i - 1] + LinearExpression(8), strength::fromPriority(p)));
        }
        for (auto& c : cs)
            solver.addConstraint(c);
        solver.updateVariables();
    };
    std::vector<double> scratch;
    for (int r = 0; r < 5; ++r) {
        auto t0 = Clock::now();
        Solver s;
        std::vector<SolverVariable> v;
        std::vector<SolverConstraint> c;
        build(s, v, c);
        scratch.push_back(ms(Clock::now() - t0));
    }
    Solver solver;
    std::vector<SolverVariable> vars;
    std::vector<SolverConstraint> cs;
    build(solver, vars, cs);
    // The link into variable 400 (required by nothing, priority 750).
    std::size_t link = 0;
    // The pulls shift the indexes, so the link is searched for. A pull has one variable and is
    // passed over; the link into m401 also names m400, but as its second term. The match sits at
    // 400 + 100 = 500.
    for (std::size_t i = 0; i < cs.size(); ++i)
        if (cs[i].expression().terms().size() == 2 && cs[i].expression().terms()[0].variable == vars[400] && cs[i].op() == RelationalOperator::Equal)
            link = i;
    std::vector<double> incremental;
    for (int r = 0; r < 200; ++r) {
        auto t0 = Clock::now();
        solver.removeConstraint(cs[link]);
        cs[link] = makeConstraint(vars[400], RelationalOperator::Equal, vars[399] + LinearExpression(8 + (r % 7)), strength::fromPriority(750));
        solver.addConstraint(cs[link]);
        solver.updateVariables();
        incremental.push_back(ms(Clock::now() - t0));
    }
    std::printf("solver, %zu chained constraints, mixed priorities: one constant changed %.3f ms, from scratch %.3f ms; ratio %.4f (last m = %.0f)\n",
        cs.size(), median(incremental), median(scratch), median(incremental) / median(scratch), vars[n].value());
    // The same figures from the solver that weighed priorities as e^(p/60)
    // instead of ranking them, measured on the 8-core development machine
    // (median of two runs) just before the change.
    const double weightedIncremental = 0.105, weightedScratch = 11.16;
    std::printf("  beside the weighted solver's %.3f ms and %.3f ms: ratio %.2f (one constant changed), %.2f (from scratch)\n",
        weightedIncremental, weightedScratch, median(incremental) / weightedIncremental, median(scratch) / weightedScratch);
}

void engineRow()
{
    // 333 views in a column, each pinned left/right and below the previous one: 999 constraints.
    auto window = makeView<Window>(Rect { 0, 0, 320, 20000 });
    auto root = makeView<View>(Rect { 0, 0, 320, 20000 });
    window->addSubview(root);
    std::vector<ViewRef> views;
    std::vector<LayoutConstraintRef> tops;
    for (int i = 0; i < 333; ++i) {
        auto v = makeView<View>();
        v->setTranslatesAutoresizingMaskIntoConstraints(false);
        root->addSubview(v);
        root->addConstraint(LayoutConstraint::make(v, LayoutAttribute::Left, LayoutRelation::Equal, root, LayoutAttribute::Left, 1, 10));
        root->addConstraint(LayoutConstraint::make(v, LayoutAttribute::Right, LayoutRelation::Equal, root, LayoutAttribute::Right, 1, -10));
        // View i has its top at 4 + 44 * i, a gap of 4 and a height of 40 per view. The last one,
        // i = 332, starts at 14612 and ends at 14652, inside the root's 20000.
        auto top = i == 0 ? LayoutConstraint::make(v, LayoutAttribute::Top, LayoutRelation::Equal, root, LayoutAttribute::Top, 1, 4)
                          : LayoutConstraint::make(v, LayoutAttribute::Top, LayoutRelation::Equal, views.back(), LayoutAttribute::Bottom, 1, 4);
        root->addConstraint(top);
        tops.push_back(top);
        // The fourth constraint of the view; 333 * 4 = 1332 is the number printed at the end.
        root->addConstraint(LayoutConstraint::make(v, LayoutAttribute::Height, LayoutRelation::Equal, 40));
        views.push_back(v);
    }
    auto t0 = Clock::now();
    window->layoutIfNeeded();
    double first = ms(Clock::now() - t0);
    std::vector<double> changes;
    for (int r = 0; r < 100; ++r) {
        auto t1 = Clock::now();
        // A larger gap at view 166 pushes it and the 166 views below it down, about half the
        // column. The constant runs from 4 to 8; the last round sets 8, which leaves the last view
        // at 14616.
        tops[166]->setConstant(4 + (r % 5));
        window->layoutIfNeeded();
        changes.push_back(ms(Clock::now() - t1));
    }
    std::printf("layout engine, 333 views / 1332 constraints: one constant changed %.3f ms, first layout %.3f ms; ratio %.4f (last view at y %.0f)\n",
        median(changes), first, median(changes) / first, views.back()->frame().y());
}

} // namespace

int main()
{
    // Runs first because the peak memory it prints is that of the whole process; after the solver
    // runs it would include theirs.
    tableScreen();
    solverChain();
    solverMixedPriorities();
    engineRow();
    return 0;
}
