#include "platform/ui/Solver.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {
using Op = RelationalOperator;
}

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
    solver.addConstraint(cap);
    solver.updateVariables();
    EXPECT_NEAR(w.value(), 150, 1e-9);

    solver.removeConstraint(cap);
    solver.updateVariables();
    EXPECT_NEAR(w.value(), 200, 1e-9);
}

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
    EXPECT_EQ(solver.addEditVariable(superWidth, 1), Solver::Status::DuplicateEdit);
    EXPECT_EQ(solver.addEditVariable(left, strength::required), Solver::Status::BadStrength);
    for (double w : { 320.0, 768.0, 568.0 }) {
        solver.suggestValue(superWidth, w);
        solver.updateVariables();
        EXPECT_NEAR(right.value() - left.value(), w - 40, 1e-9);
    }
    EXPECT_EQ(solver.removeEditVariable(superWidth), Solver::Status::Ok);
    EXPECT_EQ(solver.suggestValue(superWidth, 1), Solver::Status::UnknownEdit);
}
