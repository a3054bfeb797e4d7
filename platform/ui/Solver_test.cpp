/*
 * Checks the constraint solver through its public calls: adding and removing constraints, editing
 * variables and reading values after updateVariables. The first tests cover statuses, required
 * constraints and edits; a table of hand-worked cases then checks that priorities are strict
 * ranks, and the last tests repeat such checks while constraints come and go. Each test or table
 * case has a solver of its own, and values are read after updateVariables has run.
 */
#include "platform/ui/Solver.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace platform;

namespace {
using Op = RelationalOperator;
}

// The width is asked for nowhere directly: it follows from 300 - 20 = 280. The bound of 100 is met
// with room to spare and must not pull the value down.
TEST(Solver, RequiredEqualitiesAndInequalities)
{
    Solver solver;
    SolverVariable left("left"), width("width"), right("right");
    ASSERT_EQ(solver.addConstraint(makeConstraint(left, Op::Equal, 20)), Solver::Status::Ok);
    ASSERT_EQ(solver.addConstraint(makeConstraint(right, Op::Equal, left + width)), Solver::Status::Ok);
    ASSERT_EQ(solver.addConstraint(makeConstraint(right, Op::Equal, 300)), Solver::Status::Ok);
    ASSERT_EQ(solver.addConstraint(makeConstraint(width, Op::GreaterOrEqual, 100)), Solver::Status::Ok);
    solver.updateVariables();
    EXPECT_DOUBLE_EQ(left.value(), 20);
    EXPECT_DOUBLE_EQ(width.value(), 280);
}

// The weaker wish is added first, so the result cannot come from the first constraint simply
// staying in force.
TEST(Solver, WeakerConstraintsYieldByPriority)
{
    Solver solver;
    SolverVariable w("w");
    solver.addConstraint(makeConstraint(w, Op::Equal, 100, strength::fromPriority(250)));
    solver.addConstraint(makeConstraint(w, Op::Equal, 200, strength::fromPriority(750)));
    solver.updateVariables();
    EXPECT_NEAR(w.value(), 200, 1e-9);

    // A required bound beats both.
    SolverConstraint cap = makeConstraint(w, Op::LessOrEqual, 150);
    // With w at most 150, the wish for 200 is met as nearly as possible, at 150, and the weaker
    // wish for 100 cannot pull it lower.
    solver.addConstraint(cap);
    solver.updateVariables();
    EXPECT_NEAR(w.value(), 150, 1e-9);

    // Both softer wishes are still in the solver, so taking the bound away has to bring 200 back
    // without adding anything again.
    solver.removeConstraint(cap);
    solver.updateVariables();
    EXPECT_NEAR(w.value(), 200, 1e-9);
}

// A refused constraint must leave no trace. x is held at 10, so x == 20 clashes, and y >= x + 5
// means y >= 15, so y <= 0 clashes too; y == 40 must still be accepted afterwards and both values
// come out as if the refusals had not happened.
TEST(Solver, UnsatisfiableRequiredConstraintIsRefusedAndStateKept)
{
    Solver solver;
    SolverVariable x("x"), y("y");
    solver.addConstraint(makeConstraint(x, Op::Equal, 10));
    solver.addConstraint(makeConstraint(y, Op::GreaterOrEqual, x + 5));
    EXPECT_EQ(solver.addConstraint(makeConstraint(x, Op::Equal, 20)), Solver::Status::Unsatisfiable);
    EXPECT_EQ(solver.addConstraint(makeConstraint(y, Op::LessOrEqual, 0)), Solver::Status::Unsatisfiable);
    auto c = makeConstraint(y, Op::Equal, 40);
    EXPECT_EQ(solver.addConstraint(c), Solver::Status::Ok);
    EXPECT_EQ(solver.addConstraint(c), Solver::Status::DuplicateConstraint);
    solver.updateVariables();
    EXPECT_DOUBLE_EQ(x.value(), 10);
    EXPECT_DOUBLE_EQ(y.value(), 40);
    // This constraint was not added before, so there is nothing to remove and the status says so.
    EXPECT_EQ(solver.removeConstraint(makeConstraint(x, Op::Equal, 1)), Solver::Status::UnknownConstraint);
}

TEST(Solver, EditVariablesResolveIncrementally)
{
    Solver solver;
    SolverVariable superWidth("W"), left("l"), right("r");
    // |-20-[view]-20-| inside a superview whose width is edited.
    solver.addConstraint(makeConstraint(left, Op::Equal, 20));
    solver.addConstraint(makeConstraint(right, Op::Equal, superWidth - 20));
    ASSERT_EQ(solver.addEditVariable(superWidth, strength::fromPriority(999)), Solver::Status::Ok);
    // A variable takes one edit at a time, and a different strength does not make the second one
    // acceptable.
    EXPECT_EQ(solver.addEditVariable(superWidth, 1), Solver::Status::DuplicateEdit);
    // An edit has to be able to yield, so the required strength is turned down.
    EXPECT_EQ(solver.addEditVariable(left, strength::required), Solver::Status::BadStrength);
    // The widths go up and then down again, so a solver that could move its solution in one
    // direction alone would fail.
    for (double w : { 320.0, 768.0, 568.0 }) {
        solver.suggestValue(superWidth, w);
        solver.updateVariables();
        // right is w - 20 and left is 20, which leaves w - 40: a width of 320 gives 280.
        EXPECT_NEAR(right.value() - left.value(), w - 40, 1e-9);
    }
    EXPECT_EQ(solver.removeEditVariable(superWidth), Solver::Status::Ok);
    EXPECT_EQ(solver.suggestValue(superWidth, 1), Solver::Status::UnknownEdit);
}

namespace solver_priority_test {

using Op = RelationalOperator;

// Variables by name, made on first mention.
struct Vars {
    // References into a std::map stay valid when entries are added, which the cases rely on when
    // they name several variables in one expression.
    std::map<std::string, SolverVariable> byName;
    SolverVariable& operator[](const std::string& name)
    {
        auto it = byName.find(name);
        // Made by hand instead of with byName[name], which would create the variable without its
        // name.
        if (it == byName.end())
            it = byName.emplace(name, SolverVariable(name)).first;
        return it->second;
    }
};

double p(double priority) { return strength::fromPriority(priority); }

// build fills a fresh solver; expected lists the variables to check, and name labels a failure.
struct PriorityCase {
    const char* name;
    std::function<void(Solver&, Vars&)> build;
    std::map<std::string, double> expected;
};

// Each expectation is worked out by hand: satisfy the required
// constraints, then each priority as well as possible within what the
// stronger ones leave, the total error of one priority counting as a sum.
const std::vector<PriorityCase>& priorityCases()
{
    static const std::vector<PriorityCase> cases = {
        { "one step of priority beats two constraints of the one below",
            [](Solver& s, Vars& v) {
                // At w = 100 the 751 error is 0 while the two at 750 miss by 100 each. That total
                // of 200 must not outweigh the single stronger constraint.
                s.addConstraint(makeConstraint(v["w"], Op::Equal, 100, p(751)));
                s.addConstraint(makeConstraint(v["w"], Op::Equal, 200, p(750)));
                s.addConstraint(makeConstraint(v["w"], Op::GreaterOrEqual, 200, p(750)));
            },
            { { "w", 100 } } },
        { "a row of views: the width at 751 holds against leading and trailing at 750",
            [](Solver& s, Vars& v) {
                // right becomes 20 + 100 = 120. Both constraints at 750 then miss by 180, and the
                // width at 751 still does not give way.
                s.addConstraint(makeConstraint(v["right"], Op::Equal, v["left"] + v["w"]));
                s.addConstraint(makeConstraint(v["left"], Op::Equal, 20));
                s.addConstraint(makeConstraint(v["w"], Op::Equal, 100, p(751)));
                s.addConstraint(makeConstraint(v["right"], Op::Equal, 300, p(750)));
                s.addConstraint(makeConstraint(v["w"], Op::Equal, 280, p(750)));
            },
            { { "left", 20 }, { "w", 100 }, { "right", 120 } } },
        { "ten weak constraints do not add up to one stronger",
            [](Solver& s, Vars& v) {
                // w = 50 costs nothing at priority 2 and 10 x 50 = 500 at priority 1. A scheme of
                // plain weights would have to keep 500 small errors below one larger rank.
                s.addConstraint(makeConstraint(v["w"], Op::Equal, 50, p(2)));
                for (int i = 0; i < 10; ++i)
                    s.addConstraint(makeConstraint(v["w"], Op::Equal, 0, p(1)));
            },
            { { "w", 50 } } },
        { "required bounds come first",
            [](Solver& s, Vars& v) {
                // The bound leaves w <= 150; 750 then wants the value nearest 200, which is 150,
                // and 250 has no freedom left.
                s.addConstraint(makeConstraint(v["w"], Op::LessOrEqual, 150));
                s.addConstraint(makeConstraint(v["w"], Op::Equal, 200, p(750)));
                s.addConstraint(makeConstraint(v["w"], Op::Equal, 100, p(250)));
            },
            { { "w", 150 } } },
        { "a weaker priority decides within the room a stronger one leaves",
            [](Solver& s, Vars& v) {
                // The pair at 750 leaves x anywhere from 20 to 40. Priority 500 wants 10 and takes
                // the near end, 20, so y is 80 and the wish for 90 at 250 goes unmet.
                s.addConstraint(makeConstraint(v["x"] + v["y"], Op::Equal, 100));
                s.addConstraint(makeConstraint(v["x"], Op::GreaterOrEqual, 20, p(750)));
                s.addConstraint(makeConstraint(v["x"], Op::LessOrEqual, 40, p(750)));
                s.addConstraint(makeConstraint(v["x"], Op::Equal, 10, p(500)));
                s.addConstraint(makeConstraint(v["y"], Op::Equal, 90, p(250)));
            },
            { { "x", 20 }, { "y", 80 } } },
        { "inequalities rank like equalities",
            [](Solver& s, Vars& v) {
                // At 80 each of the three upper bounds misses by 20, yet their total of 60 ranks
                // below the one bound at 751.
                s.addConstraint(makeConstraint(v["w"], Op::GreaterOrEqual, 80, p(751)));
                for (int i = 0; i < 3; ++i)
                    s.addConstraint(makeConstraint(v["w"], Op::LessOrEqual, 60, p(750)));
            },
            { { "w", 80 } } },
        { "three priorities along a chain",
            [](Solver& s, Vars& v) {
                // After the required link the constraints go in from weakest to strongest, so rank
                // must not depend on order of arrival. a = 10 holds at 900, b = a + 5 = 15 at 500
                // beats b == 40 at 499, and c = b + 1 = 16 already meets c <= 30.
                s.addConstraint(makeConstraint(v["c"], Op::Equal, v["b"] + LinearExpression(1)));
                s.addConstraint(makeConstraint(v["c"], Op::LessOrEqual, 30, p(100)));
                s.addConstraint(makeConstraint(v["b"], Op::Equal, 40, p(499)));
                s.addConstraint(makeConstraint(v["b"], Op::Equal, v["a"] + LinearExpression(5), p(500)));
                s.addConstraint(makeConstraint(v["a"], Op::Equal, 10, p(900)));
            },
            { { "a", 10 }, { "b", 15 }, { "c", 16 } } },
        { "within one priority the total error is least",
            [](Solver& s, Vars& v) {
                // The total is |x - 10| + 2|x - 20|: 20 at x = 10, 15 at x = 15 and 10 at x = 20.
                // Least total error therefore picks 20 and not the average.
                s.addConstraint(makeConstraint(v["x"], Op::Equal, 10, p(500)));
                s.addConstraint(makeConstraint(v["x"], Op::Equal, 20, p(500)));
                s.addConstraint(makeConstraint(v["x"], Op::Equal, 20, p(500)));
            },
            { { "x", 20 } } },
    };
    return cases;
}

} // namespace solver_priority_test

TEST(Solver, PrioritiesAreStrictRanks)
{
    using namespace solver_priority_test;
    // Solver and variables are new for each case, so no case can lean on another's state.
    for (const PriorityCase& c : priorityCases()) {
        SCOPED_TRACE(c.name);
        Solver solver;
        Vars vars;
        c.build(solver, vars);
        solver.updateVariables();
        for (const auto& [name, value] : c.expected)
            EXPECT_NEAR(vars[name].value(), value, 1e-9) << name;
    }
}

// Rank has to survive changes to a solver that already holds a solution, not just a build from
// nothing. x is tied to w by a required link, so it shows whether dependent variables follow each
// change.
TEST(Solver, StrictRanksHoldWhileSolvingIncrementally)
{
    using solver_priority_test::p;
    using Op = RelationalOperator;
    Solver solver;
    SolverVariable w("w"), x("x");
    solver.addConstraint(makeConstraint(w, Op::Equal, 200, p(750)));
    solver.addConstraint(makeConstraint(w, Op::Equal, 200, p(750)));
    solver.addConstraint(makeConstraint(x, Op::Equal, w + LinearExpression(10)));
    // One constraint at 751 outranks the two at 750, so w drops to 100 and x to 110; removing it
    // must give 200 back.
    auto strong = makeConstraint(w, Op::Equal, 100, p(751));
    ASSERT_EQ(solver.addConstraint(strong), Solver::Status::Ok);
    solver.updateVariables();
    EXPECT_NEAR(w.value(), 100, 1e-9);
    EXPECT_NEAR(x.value(), 110, 1e-9);
    ASSERT_EQ(solver.removeConstraint(strong), Solver::Status::Ok);
    solver.updateVariables();
    EXPECT_NEAR(w.value(), 200, 1e-9);

    // An edit at 751 overrides both 750s; one at 749 yields to them.
    ASSERT_EQ(solver.addEditVariable(w, p(751)), Solver::Status::Ok);
    for (double suggested : { 120.0, 40.0, 333.0 }) {
        solver.suggestValue(w, suggested);
        solver.updateVariables();
        EXPECT_NEAR(w.value(), suggested, 1e-9);
        EXPECT_NEAR(x.value(), suggested + 10, 1e-9);
    }
    ASSERT_EQ(solver.removeEditVariable(w), Solver::Status::Ok);
    ASSERT_EQ(solver.addEditVariable(w, p(749)), Solver::Status::Ok);
    // Following the suggestion would cost 80 at each of the two 750s, so the edit at 749 yields
    // and w stays at 200.
    solver.suggestValue(w, 120);
    solver.updateVariables();
    EXPECT_NEAR(w.value(), 200, 1e-9);
}

// Each x is 8 more than the one before, so xs[i] starts as 8 * i. The test cuts the chain in the
// middle and joins it again with a wider link.
TEST(Solver, ARequiredChainKeepsItsValuesAfterOneLinkIsReplaced)
{
    using Op = RelationalOperator;
    Solver solver;
    std::vector<SolverVariable> xs(21);
    std::vector<SolverConstraint> links;
    // links[i] fixes xs[i], so an index names the same place in both vectors.
    links.push_back(makeConstraint(xs[0], Op::Equal, 0));
    for (int i = 1; i <= 20; ++i)
        links.push_back(makeConstraint(xs[i], Op::Equal, xs[i - 1] + LinearExpression(8)));
    for (auto& c : links)
        ASSERT_EQ(solver.addConstraint(c), Solver::Status::Ok);
    // Without this link xs[10] to xs[20] hang together but are tied to nothing fixed. The new link
    // must carry the whole tail with it.
    ASSERT_EQ(solver.removeConstraint(links[10]), Solver::Status::Ok);
    links[10] = makeConstraint(xs[10], Op::Equal, xs[9] + LinearExpression(10));
    ASSERT_EQ(solver.addConstraint(links[10]), Solver::Status::Ok);
    solver.updateVariables();
    // xs[9] is 9 x 8 = 72 and untouched, xs[10] is 72 + 10 = 82, and ten links of 8 bring xs[20]
    // to 162.
    EXPECT_NEAR(xs[9].value(), 72, 1e-9);
    EXPECT_NEAR(xs[10].value(), 82, 1e-9);
    EXPECT_NEAR(xs[20].value(), 162, 1e-9);
}
