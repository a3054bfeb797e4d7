// Random small systems with mixed priorities, checked against GLPK's
// command-line solver (Debian package glpk-utils): the strict ranking of
// priorities is a lexicographic linear programme, which glpsol solves one
// priority at a time (least total error at a priority, then that total
// fixed while the next one is minimised).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/ui/Solver.h"

using namespace platform;

namespace solver_priorities_test {

// One linear relation over the variables of a problem: coefficients[i] belongs to variable i, and
// a zero leaves that variable out. With coefficients {1, -1}, constant 5 and op 1 the row reads x0
// - x1 + 5 >= 0.
struct Row {
    std::vector<int> coefficients;
    int constant;
    int op; // -1 <=, 0 ==, 1 >= (coefficients . x + constant OP 0)
    // Levels are whole numbers, so they are exact in a double and can be compared with == and used
    // as map keys.
    double priority; // 1000 is required
};

struct Problem {
    int variables;
    std::vector<Row> rows;
};

// Builds one problem from the generator's next draws. Adding, dropping or reordering a draw
// changes this problem and those after it, even with the same seed.
Problem randomProblem(std::mt19937& random)
{
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    Problem p;
    p.variables = pick(2, 4);
    // Neighbours such as 250 and 251, or 749, 750 and 751, are here to catch a ranking that is a
    // matter of weight instead of strict order.
    const double priorities[] = { 1, 250, 251, 500, 749, 750, 751, 999 };
    // Rows that are not required choose among three drawn levels, so several can share one and
    // their errors have to be summed. The same level may be drawn twice.
    std::vector<double> used;
    for (int i = 0; i < 3; ++i)
        used.push_back(priorities[pick(0, 7)]);
    // The required rows hold at a point of their own, so they never clash.
    std::vector<int> point;
    for (int i = 0; i < p.variables; ++i)
        point.push_back(pick(-20, 20));
    const int rows = pick(3, 9);
    // Zero is listed twice, so on average two coefficients in five drop out.
    const int choices[] = { 0, 0, 1, -1, 2 };
    for (int j = 0; j < rows; ++j) {
        Row row;
        for (int i = 0; i < p.variables; ++i)
            row.coefficients.push_back(choices[pick(0, 4)]);
        // An all-zero row would constrain nothing, so its first coefficient becomes 1.
        if (std::all_of(row.coefficients.begin(), row.coefficients.end(), [](int c) { return c == 0; }))
            row.coefficients[0] = 1;
        row.op = pick(-1, 1);
        row.priority = pick(0, 9) < 3 ? 1000 : used[pick(0, 2)];
        if (row.priority == 1000) {
            int value = 0;
            for (int i = 0; i < p.variables; ++i)
                value += row.coefficients[i] * point[i];
            // At point the row comes to the drawn 0 to 5 times op, which satisfies every op. With
            // coefficients {1, 2}, point {3, 4}, op 1 and a draw of 2, value is 11 and the
            // constant -9, so the row is 2 at the point.
            row.constant = -value + pick(0, 5) * row.op;
        } else {
            row.constant = pick(-40, 40);
        }
        p.rows.push_back(row);
    }
    return p;
}

// Writes the left side in LP format, sign apart from size: {2, 0, -1} becomes " + 2 x0 - 1 x2".
std::string terms(const Row& row)
{
    std::ostringstream out;
    for (std::size_t i = 0; i < row.coefficients.size(); ++i)
        if (row.coefficients[i] != 0)
            out << (row.coefficients[i] < 0 ? " - " : " + ") << std::abs(row.coefficients[i]) << " x" << i;
    return out.str();
}

// The least total error at each priority, strongest first, by glpsol; empty
// when glpsol gave no answer.
std::map<double, double, std::greater<double>> glpkLevels(const Problem& p, const std::filesystem::path& folder)
{
    std::map<double, double, std::greater<double>> result;
    std::set<double, std::greater<double>> levels;
    for (const Row& r : p.rows)
        if (r.priority < 1000)
            levels.insert(r.priority);
    // One glpsol run per level. At each run result holds the totals of the stronger levels, which
    // become caps, so the descending order of the set is essential.
    for (double level : levels) {
        std::ostringstream lp;
        lp.precision(17);
        lp << "Minimize\n obj:";
        for (std::size_t j = 0; j < p.rows.size(); ++j)
            if (p.rows[j].priority == level)
                lp << " + e" << j;
        lp << "\nSubject To\n";
        for (std::size_t j = 0; j < p.rows.size(); ++j) {
            const Row& r = p.rows[j];
            if (r.priority >= 1000) {
                lp << " r" << j << ":" << terms(r) << (r.op < 0 ? " <= " : r.op == 0 ? " = " : " >= ") << -r.constant << "\n";
                continue;
            }
            // The error e is at least zero by the LP format's default bound. An equality writes
            // both rows: x0 - 10 == 0 gives x0 - e0 <= 10 and x0 + e0 >= 10, so x0 = 13 needs e0
            // >= 3. Errors of weaker levels appear in no objective or cap yet and may grow freely.
            if (r.op <= 0)
                lp << " u" << j << ":" << terms(r) << " - e" << j << " <= " << -r.constant << "\n";
            if (r.op >= 0)
                lp << " d" << j << ":" << terms(r) << " + e" << j << " >= " << -r.constant << "\n";
        }
        for (auto& [fixed, total] : result) {
            lp << " f" << static_cast<int>(fixed) << ":";
            for (std::size_t j = 0; j < p.rows.size(); ++j)
                if (p.rows[j].priority == fixed)
                    lp << " + e" << j;
            // The total was read back from printed text; the small slack keeps its rounding from
            // making the next run infeasible.
            lp << " <= " << total + 1e-7 << "\n";
        }
        lp << "Bounds\n";
        // Without this the format's default lower bound of zero would shut out negative values.
        for (int i = 0; i < p.variables; ++i)
            lp << " x" << i << " free\n";
        lp << "End\n";
        const auto model = folder / "model.lp", answer = folder / "answer.txt";
        std::ofstream(model) << lp.str();
        // A leftover answer from the previous level must not be read as this one's.
        std::filesystem::remove(answer);
        std::string command = "glpsol --lp '" + model.string() + "' -o '" + answer.string() + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0)
            return {};
        std::ifstream in(answer);
        std::string line;
        bool found = false, optimal = false;
        while (std::getline(in, line)) {
            if (line.rfind("Status:", 0) == 0)
                optimal = line.find("OPTIMAL") != std::string::npos;
            // The text after "obj = " starts with the number and stod stops where it ends. The
            // name obj comes from the objective written above.
            if (auto at = line.find("obj = "); line.rfind("Objective:", 0) == 0 && at != std::string::npos) {
                result[level] = std::stod(line.substr(at + 6));
                found = true;
            }
        }
        if (!found || !optimal)
            return {};
    }
    return result;
}

} // namespace solver_priorities_test

TEST(SolverPriorities, RandomSystemsMatchALexicographicLinearProgramme)
{
    using namespace solver_priorities_test;
    // The process id keeps test runs at the same time out of each other's files.
    auto folder = std::filesystem::temp_directory_path() / ("solver-priorities-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::mt19937 random(20261214);
    int compared = 0;
    for (int trial = 0; trial < 50; ++trial) {
        Problem p = randomProblem(random);
        auto expected = glpkLevels(p, folder);
        // An empty map is a fair answer when all rows are required; otherwise it means that glpsol
        // failed.
        ASSERT_FALSE(expected.empty() && std::any_of(p.rows.begin(), p.rows.end(), [](const Row& r) { return r.priority < 1000; }))
            << "glpsol (Debian package glpk-utils) gave no answer";
        Solver solver;
        std::vector<SolverVariable> x(p.variables);
        for (const Row& r : p.rows) {
            LinearExpression e(r.constant);
            for (int i = 0; i < p.variables; ++i)
                if (r.coefficients[i] != 0)
                    e += LinearExpression(x[i], r.coefficients[i]);
            auto op = r.op < 0 ? RelationalOperator::LessOrEqual : r.op == 0 ? RelationalOperator::Equal : RelationalOperator::GreaterOrEqual;
            // The required rows share a point and the others may be broken, so no row may be
            // refused.
            ASSERT_EQ(solver.addConstraint(SolverConstraint(e, op, strength::fromPriority(r.priority))), Solver::Status::Ok) << trial;
        }
        solver.updateVariables();
        std::map<double, double, std::greater<double>> errors;
        for (const Row& r : p.rows) {
            double e = r.constant;
            for (int i = 0; i < p.variables; ++i)
                e += r.coefficients[i] * x[i].value();
            // Counts just the breach: a <= row at 3 adds 3, at -3 it adds 0.
            errors[r.priority] += r.op == 0 ? std::abs(e) : r.op < 0 ? std::max(0.0, e) : std::max(0.0, -e);
        }
        EXPECT_NEAR(errors[1000], 0, 1e-6) << "trial " << trial;
        // Totals are compared, not variable values, because several solutions can share the same
        // least error.
        for (auto& [level, total] : expected)
            EXPECT_NEAR(errors[level], total, 1e-5) << "trial " << trial << ", priority " << level;
        ++compared;
    }
    EXPECT_EQ(compared, 50);
    std::filesystem::remove_all(folder);
}
