/*
 * Solves linear constraints with a simplex tableau: each basic symbol has a row, a constant plus
 * multiples of non-basic symbols that stand at zero. Adding a constraint builds a row, picks a
 * symbol to solve it for, substitutes that through the tableau and runs the primal simplex. A
 * suggested value only shifts constants, and the dual simplex repairs those that turn negative.
 * Removal cancels the constraint's cost and pivots its marker out. Results reach the variables
 * only through updateVariables().
 */
#include "platform/ui/Solver.h"

#include <cmath>
#include <limits>
#include <algorithm>
#include <map>

namespace platform {

// Expressions

double LinearExpression::value() const
{
    double v = m_constant;
    for (const SolverTerm& t : m_terms)
        v += t.coefficient * t.variable.value();
    return v;
}

LinearExpression& LinearExpression::operator+=(const LinearExpression& other)
{
    m_terms.insert(m_terms.end(), other.m_terms.begin(), other.m_terms.end());
    m_constant += other.m_constant;
    return *this;
}

LinearExpression& LinearExpression::operator-=(const LinearExpression& other)
{
    for (SolverTerm t : other.m_terms) {
        t.coefficient = -t.coefficient;
        m_terms.push_back(t);
    }
    m_constant -= other.m_constant;
    return *this;
}

LinearExpression& LinearExpression::operator*=(double k)
{
    for (SolverTerm& t : m_terms)
        t.coefficient *= k;
    m_constant *= k;
    return *this;
}

// The result is a rank, not a weight: it becomes the key of an objective level where each error
// costs 1. A strength of 0 is thus still honoured where nothing stronger objects, and 750 beats
// 250 outright.
double strength::fromPriority(double priority)
{
    if (priority >= 1000)
        return required;
    return std::max(priority, 0.0);
}

SolverConstraint::SolverConstraint(LinearExpression expression, RelationalOperator op, double strength)
    : m_data(std::make_shared<Data>(Data { std::move(expression), op, std::min(strength, strength::required) }))
{
}

SolverConstraint makeConstraint(const LinearExpression& lhs, RelationalOperator op, const LinearExpression& rhs, double s)
{
    return SolverConstraint(lhs - rhs, op, s);
}

// The tableau

namespace solver_tableau {

// Absolute tolerance for rounding left by pivots. Inserted cells below it are dropped, so a
// cancelled coefficient does not linger as a tiny pivot.
bool nearZero(double v) { return std::abs(v) < 1e-8; }

// One column of the tableau. External stands for a caller's variable and may have either sign;
// Slack and Error are meant to stay at zero or above; Dummy is passed over when an entering symbol
// is picked. Comparison uses the id alone, and ids given out start at 1, so a default symbol
// matches none of them.
struct Symbol {
    enum class Kind { Invalid, External, Slack, Error, Dummy };
    std::uint64_t id { 0 };
    Kind kind { Kind::Invalid };
    bool valid() const { return kind != Kind::Invalid; }
    bool operator<(const Symbol& o) const { return id < o.id; }
    bool operator==(const Symbol& o) const { return id == o.id; }
};

// A row of the tableau: constant + sum(coefficient * symbol). Cells are a
// vector sorted by symbol id: merging two rows is one linear pass, and
// small rows stay in one allocation.
class Row {
public:
    using Cell = std::pair<Symbol, double>;
    using Cells = std::vector<Cell>;

    explicit Row(double constant = 0) : m_constant(constant) { }

    double constant() const { return m_constant; }
    const Cells& cells() const { return m_cells; }
    double add(double v) { return m_constant += v; }

    // Keeps the cells sorted, one per symbol and without near-zero coefficients: adding -2 to a
    // cell of 2 erases it.
    void insert(const Symbol& s, double coefficient)
    {
        auto it = find(s);
        if (it != m_cells.end() && it->first == s) {
            it->second += coefficient;
            if (nearZero(it->second))
                m_cells.erase(it);
            return;
        }
        if (!nearZero(coefficient))
            m_cells.insert(it, { s, coefficient });
    }

    // this += other * coefficient, in one merge.
    void insert(const Row& other, double coefficient)
    {
        m_constant += other.m_constant * coefficient;
        if (other.m_cells.empty())
            return;
        Cells merged;
        merged.reserve(m_cells.size() + other.m_cells.size());
        auto a = m_cells.begin(), ae = m_cells.end();
        auto b = other.m_cells.begin(), be = other.m_cells.end();
        while (a != ae || b != be) {
            if (b == be || (a != ae && a->first.id < b->first.id)) {
                merged.push_back(*a++);
            } else if (a == ae || b->first.id < a->first.id) {
                double c = b->second * coefficient;
                if (!nearZero(c))
                    merged.push_back({ b->first, c });
                ++b;
            } else {
                double c = a->second + b->second * coefficient;
                if (!nearZero(c))
                    merged.push_back({ a->first, c });
                ++a;
                ++b;
            }
        }
        m_cells.swap(merged);
    }

    void remove(const Symbol& s)
    {
        auto it = find(s);
        if (it != m_cells.end() && it->first == s)
            m_cells.erase(it);
    }

    void reverseSign()
    {
        m_constant = -m_constant;
        for (auto& [sym, c] : m_cells)
            c = -c;
    }

    // Makes `s` the subject: the row reads s = constant + cells.
    void solveFor(const Symbol& s)
    {
        // Expects the row to mean 0 = constant + cells and to contain s, because the iterator is
        // used unchecked. With 0 = 10 - 2x + y, k is 0.5 and the row becomes x = 5 + 0.5y.
        auto it = find(s);
        double k = -1.0 / it->second;
        m_cells.erase(it);
        m_constant *= k;
        for (auto& [sym, c] : m_cells)
            c *= k;
    }

    // Pivots a row that reads lhs = constant + cells. Moving lhs across with coefficient -1 gives
    // the form the other overload expects; rhs then becomes the subject and lhs an ordinary cell.
    void solveFor(const Symbol& lhs, const Symbol& rhs)
    {
        insert(lhs, -1.0);
        solveFor(rhs);
    }

    double coefficientFor(const Symbol& s) const
    {
        auto it = std::lower_bound(m_cells.begin(), m_cells.end(), s.id, [](const Cell& c, std::uint64_t id) { return c.first.id < id; });
        return it != m_cells.end() && it->first == s ? it->second : 0.0;
    }

    void substitute(const Symbol& s, const Row& row)
    {
        auto it = find(s);
        if (it == m_cells.end() || !(it->first == s))
            return;
        // The coefficient is saved before the erase destroys its cell. For a row 3 + 2s and s = 5
        // - t, the result is 13 - 2t.
        double c = it->second;
        m_cells.erase(it);
        insert(row, c);
    }

private:
    Cells::iterator find(const Symbol& s)
    {
        return std::lower_bound(m_cells.begin(), m_cells.end(), s.id, [](const Cell& c, std::uint64_t id) { return c.first.id < id; });
    }

    double m_constant;
    Cells m_cells;
};

// The objective: one row per strength level, strongest first. A symbol's
// cost is the vector of its coefficients in those rows, compared
// lexicographically, so error at one level outweighs any amount of error at
// all the levels below it (every constraint weighs 1 within its level).
class Objective {
public:
    void insert(const Symbol& s, double level, double coefficient) { levelRow(level).insert(s, coefficient); }
    void insert(const Row& row, double level, double coefficient) { levelRow(level).insert(row, coefficient); }

    void substitute(const Symbol& s, const Row& row)
    {
        for (auto& [level, r] : m_levels)
            r.substitute(s, row);
    }

    void remove(const Symbol& s)
    {
        for (auto& [level, r] : m_levels)
            r.remove(s);
    }

    // The sign of the first non-zero coefficient of `s`, strongest level first.
    int sign(const Symbol& s) const
    {
        for (const auto& [level, r] : m_levels) {
            double c = r.coefficientFor(s);
            if (c != 0)
                return c < 0 ? -1 : 1;
        }
        return 0;
    }

    // Whether cost(a) / ka is lexicographically below cost(b) / kb (ka, kb > 0).
    bool ratioBelow(const Symbol& a, double ka, const Symbol& b, double kb) const
    {
        for (const auto& [level, r] : m_levels) {
            double x = r.coefficientFor(a) / ka, y = r.coefficientFor(b) / kb;
            if (!nearZero(x - y))
                return x < y;
        }
        return false;
    }

    // The entering symbol of the primal simplex: the one of lowest id whose
    // cost is lexicographically negative (Bland's rule, so no cycling). The
    // levels are walked together in id order, so each cell is seen once.
    Symbol entering() const
    {
        const std::size_t n = m_levels.size();
        m_cursor.assign(n, 0);
        for (;;) {
            std::uint64_t id = std::numeric_limits<std::uint64_t>::max();
            for (std::size_t i = 0; i < n; ++i) {
                const Row::Cells& cells = m_levels[i].second.cells();
                if (m_cursor[i] < cells.size())
                    id = std::min(id, cells[m_cursor[i]].first.id);
            }
            if (id == std::numeric_limits<std::uint64_t>::max())
                return {};
            const Row::Cell* decisive = nullptr;
            for (std::size_t i = 0; i < n; ++i) {
                const Row::Cells& cells = m_levels[i].second.cells();
                if (m_cursor[i] < cells.size() && cells[m_cursor[i]].first.id == id) {
                    // The strongest level that holds this symbol settles its sign: -1 at 750 and
                    // +3 at 250 count as negative.
                    if (!decisive)
                        decisive = &cells[m_cursor[i]];
                    ++m_cursor[i];
                }
            }
            if (decisive->second < 0 && decisive->first.kind != Symbol::Kind::Dummy)
                return decisive->first;
        }
    }

private:
    Row& levelRow(double level)
    {
        // Levels stay in descending order, which the lexicographic walks above depend on.
        auto it = std::lower_bound(m_levels.begin(), m_levels.end(), level, [](const auto& entry, double l) { return entry.first > l; });
        if (it == m_levels.end() || it->first != level)
            it = m_levels.insert(it, { level, Row() });
        return it->second;
    }

    std::vector<std::pair<double, Row>> m_levels;
    mutable std::vector<std::size_t> m_cursor; // scratch for entering()
};

// Finds a constraint again after pivots have moved its symbols about. The marker is its slack,
// first error or dummy; other is a further error and stays invalid for required constraints.
struct Tag {
    Symbol marker;
    Symbol other;
};

struct EditInfo {
    Tag tag;
    SolverConstraint constraint;
    // The last suggested value. It starts at 0 because the edit is installed as variable = 0, and
    // suggestions are applied as differences from it.
    double constant { 0 };
};

} // namespace solver_tableau

// The operations rely on two conditions: a symbol with its own row is absent from the cells of
// other rows and from the objective, and slack and error rows have constants of zero or more.
// suggestValue() may break the second for a moment.
struct Solver::Impl {
    using Symbol = solver_tableau::Symbol;
    using Row = solver_tableau::Row;
    using Tag = solver_tableau::Tag;
    using EditInfo = solver_tableau::EditInfo;
    using Objective = solver_tableau::Objective;
    static bool nearZero(double v) { return solver_tableau::nearZero(v); }

    // Keyed by the address of the constraint's shared data. The stored copy keeps that data alive,
    // so the address cannot come to mean another constraint.
    std::unordered_map<const void*, std::pair<SolverConstraint, Tag>> constraints;
    std::map<Symbol, Row> rows;
    std::unordered_map<const void*, std::pair<SolverVariable, Symbol>> vars;
    std::unordered_map<const void*, EditInfo> edits;
    std::vector<Symbol> infeasible;
    Objective objective;
    std::unique_ptr<Row> artificial;
    std::uint64_t tick { 1 };

    Symbol make(Symbol::Kind kind) { return { tick++, kind }; }

    Symbol varSymbol(const SolverVariable& v)
    {
        auto it = vars.find(v.id());
        if (it != vars.end())
            return it->second.second;
        Symbol s = make(Symbol::Kind::External);
        vars.emplace(v.id(), std::make_pair(v, s));
        return s;
    }

    Row createRow(const SolverConstraint& c, Tag& tag)
    {
        const LinearExpression& expr = c.expression();
        Row row(expr.constant());
        for (const SolverTerm& t : expr.terms()) {
            if (nearZero(t.coefficient))
                continue;
            Symbol s = varSymbol(t.variable);
            auto it = rows.find(s);
            // A variable that is already basic is replaced by its row, so the new row mentions
            // only non-basic symbols.
            if (it != rows.end())
                row.insert(it->second, t.coefficient);
            else
                row.insert(s, t.coefficient);
        }
        switch (c.op()) {
        case RelationalOperator::LessOrEqual:
        case RelationalOperator::GreaterOrEqual: {
            // The slack turns the inequality into an equality: x - 10 >= 0 becomes x - 10 - s = 0
            // with s >= 0. A weaker constraint's error has the opposite sign, so it can absorb a
            // violation at a cost.
            double k = c.op() == RelationalOperator::LessOrEqual ? 1.0 : -1.0;
            Symbol slack = make(Symbol::Kind::Slack);
            tag.marker = slack;
            row.insert(slack, k);
            if (!c.isRequired()) {
                Symbol error = make(Symbol::Kind::Error);
                tag.other = error;
                row.insert(error, -k);
                objective.insert(error, c.strength(), 1.0);
            }
            break;
        }
        case RelationalOperator::Equal:
            if (!c.isRequired()) {
                // The deviation is split into two non-negative parts, expression = plus - minus,
                // so 3 too high gives plus = 3 and 3 too low gives minus = 3, at equal cost.
                Symbol plus = make(Symbol::Kind::Error), minus = make(Symbol::Kind::Error);
                tag.marker = plus;
                tag.other = minus;
                row.insert(plus, -1.0);
                row.insert(minus, 1.0);
                objective.insert(plus, c.strength(), 1.0);
                objective.insert(minus, c.strength(), 1.0);
            } else {
                Symbol dummy = make(Symbol::Kind::Dummy);
                tag.marker = dummy;
                row.insert(dummy, 1.0);
            }
            break;
        }
        // The row equals zero, so flipping its sign changes nothing. With the constant at zero or
        // above, a symbol with a negative coefficient can start feasible: -10 + x - s becomes 10 -
        // x + s.
        if (row.constant() < 0)
            row.reverseSign();
        return row;
    }

    static bool restricted(const Symbol& s) { return s.kind == Symbol::Kind::Slack || s.kind == Symbol::Kind::Error; }

    // Prefers an external symbol, which has no sign limit. Otherwise a new symbol of the
    // constraint serves if its coefficient is negative. The two symbols of a weaker constraint
    // carry opposite signs, so one qualifies; only a required constraint can get the invalid
    // result.
    Symbol chooseSubject(const Row& row, const Tag& tag) const
    {
        for (const auto& [s, c] : row.cells())
            if (s.kind == Symbol::Kind::External)
                return s;
        if (restricted(tag.marker) && row.coefficientFor(tag.marker) < 0)
            return tag.marker;
        if (restricted(tag.other) && row.coefficientFor(tag.other) < 0)
            return tag.other;
        return {};
    }

    static bool allDummies(const Row& row)
    {
        for (const auto& [s, c] : row.cells())
            if (s.kind != Symbol::Kind::Dummy)
                return false;
        return true;
    }

    // Runs while the row of s is outside the map, so the row is not applied to itself. External
    // rows may go negative and are not queued.
    void substitute(const Symbol& s, const Row& row)
    {
        for (auto& [sym, r] : rows) {
            r.substitute(s, row);
            if (sym.kind != Symbol::Kind::External && r.constant() < 0)
                infeasible.push_back(sym);
        }
        objective.substitute(s, row);
        if (artificial)
            artificial->substitute(s, row);
    }

    static Symbol enteringSymbol(const Row& goal)
    {
        for (const auto& [s, c] : goal.cells())
            if (s.kind != Symbol::Kind::Dummy && c < 0)
                return s;
        return {};
    }

    static Symbol enteringSymbol(const Objective& goal) { return goal.entering(); }

    // Picks the row that limits how far the entering symbol can grow. For s1 = 6 - 2e and s2 = 4 -
    // e the ratios are 3 and 4, so s1 leaves; choosing s2 would push s1 to -2. Ties keep the lower
    // id.
    std::map<Symbol, Row>::iterator leavingRow(const Symbol& entering)
    {
        double best = std::numeric_limits<double>::max();
        auto found = rows.end();
        for (auto it = rows.begin(); it != rows.end(); ++it) {
            if (it->first.kind == Symbol::Kind::External)
                continue;
            double c = it->second.coefficientFor(entering);
            if (c < 0) {
                double ratio = -it->second.constant() / c;
                if (ratio < best) {
                    best = ratio;
                    found = it;
                }
            }
        }
        return found;
    }

    // Primal simplex. The goal is the objective or the artificial row, both rewritten by
    // substitute(), so the reference shows new costs on each pass.
    template <class Goal>
    bool optimize(const Goal& goal)
    {
        for (;;) {
            Symbol entering = enteringSymbol(goal);
            if (!entering.valid())
                return true;
            auto it = leavingRow(entering);
            if (it == rows.end())
                return false; // unbounded: cannot happen with bounded errors
            Symbol leaving = it->first;
            Row row = std::move(it->second);
            rows.erase(it);
            row.solveFor(leaving, entering);
            substitute(entering, row);
            rows.emplace(entering, std::move(row));
        }
    }

    // Only a symbol with a positive coefficient can lift the negative row by growing. The lowest
    // ratio of cost to coefficient keeps other costs from turning negative: for -4 + 2a + b with
    // costs of 1 each, a wins with 0.5 against 1 and rises to 2.
    Symbol dualEnteringSymbol(const Row& row) const
    {
        Symbol entering;
        double enteringCoefficient = 0;
        for (const auto& [s, c] : row.cells()) {
            if (c > 0 && s.kind != Symbol::Kind::Dummy) {
                if (!entering.valid() || objective.ratioBelow(s, c, entering, enteringCoefficient)) {
                    entering = s;
                    enteringCoefficient = c;
                }
            }
        }
        return entering;
    }

    // Pivots may queue further rows through substitute(), so this runs until the list is empty.
    // Entries can be stale, as another pivot may have repaired or removed the row, hence the
    // checks before each pivot.
    void dualOptimize()
    {
        while (!infeasible.empty()) {
            Symbol leaving = infeasible.back();
            infeasible.pop_back();
            auto it = rows.find(leaving);
            if (it == rows.end() || nearZero(it->second.constant()) || it->second.constant() >= 0)
                continue;
            Symbol entering = dualEnteringSymbol(it->second);
            if (!entering.valid())
                continue;
            Row row = std::move(it->second);
            rows.erase(it);
            row.solveFor(leaving, entering);
            substitute(entering, row);
            rows.emplace(entering, std::move(row));
        }
    }

    static Symbol anyPivotable(const Row& row)
    {
        for (const auto& [s, c] : row.cells())
            if (restricted(s))
                return s;
        return {};
    }

    // For a row with no ready subject, makes a temporary symbol basic with the row as its value
    // and minimises it. Reaching zero means the constraint can hold beside the existing ones; a
    // positive remainder means it cannot.
    bool addWithArtificialVariable(const Row& row)
    {
        Symbol art = make(Symbol::Kind::Slack);
        rows.emplace(art, row);
        artificial = std::make_unique<Row>(row);
        optimize(*artificial);
        bool success = nearZero(artificial->constant());
        artificial.reset();
        // The temporary symbol may still be basic, at zero on success. It is pivoted out so that
        // its column can be removed from the rows and the objective below.
        auto it = rows.find(art);
        if (it != rows.end()) {
            Row r = std::move(it->second);
            rows.erase(it);
            if (r.cells().empty())
                return success;
            Symbol entering = anyPivotable(r);
            if (!entering.valid())
                return false;
            r.solveFor(art, entering);
            substitute(entering, r);
            rows.emplace(entering, std::move(r));
        }
        for (auto& [s, r] : rows)
            r.remove(art);
        objective.remove(art);
        return success;
    }

    // Takes back the cost of 1 that createRow() gave an error symbol. If the symbol is basic, the
    // objective holds its row in its place, so that row is subtracted instead.
    void removeMarkerEffects(const Symbol& marker, double strength)
    {
        auto it = rows.find(marker);
        if (it != rows.end())
            objective.insert(it->second, strength, -1.0);
        else
            objective.insert(marker, strength, -1.0);
    }

    // Chooses the row to solve for a non-basic marker. Slack and error rows come first, negative
    // coefficients ahead of positive ones and the smallest ratio within each group; an external
    // row, free in sign, is the last resort.
    std::map<Symbol, Row>::iterator markerLeavingRow(const Symbol& marker)
    {
        const double dmax = std::numeric_limits<double>::max();
        double r1 = dmax, r2 = dmax;
        auto first = rows.end(), second = rows.end(), third = rows.end();
        for (auto it = rows.begin(); it != rows.end(); ++it) {
            double c = it->second.coefficientFor(marker);
            if (c == 0)
                continue;
            if (it->first.kind == Symbol::Kind::External) {
                third = it;
            } else if (c < 0) {
                double r = -it->second.constant() / c;
                if (r < r1) {
                    r1 = r;
                    first = it;
                }
            } else {
                double r = it->second.constant() / c;
                if (r < r2) {
                    r2 = r;
                    second = it;
                }
            }
        }
        if (first != rows.end())
            return first;
        if (second != rows.end())
            return second;
        return third;
    }

    void removeInstalled(const SolverConstraint& c, const Tag& tag)
    {
        // Costs are cancelled first, because removeMarkerEffects() may need the marker's row,
        // which is erased below.
        if (tag.marker.kind == Symbol::Kind::Error)
            removeMarkerEffects(tag.marker, c.strength());
        if (tag.other.kind == Symbol::Kind::Error)
            removeMarkerEffects(tag.other, c.strength());
        auto it = rows.find(tag.marker);
        if (it != rows.end()) {
            rows.erase(it);
        } else {
            auto leavingIt = markerLeavingRow(tag.marker);
            if (leavingIt != rows.end()) {
                Symbol leaving = leavingIt->first;
                Row row = std::move(leavingIt->second);
                rows.erase(leavingIt);
                // The row now defines the marker; it is substituted away and not stored again,
                // which drops the constraint. If x = 5 - d is the only row, removing d leaves x
                // without a row.
                row.solveFor(leaving, tag.marker);
                substitute(tag.marker, row);
            }
        }
        optimize(objective);
    }
};

Solver::Solver() : m_impl(std::make_unique<Impl>()) { }
Solver::~Solver() = default;

// Duplicates are told by identity, so two constraints built separately from one expression can
// both be added.
Solver::Status Solver::addConstraint(const SolverConstraint& c)
{
    Impl& s = *m_impl;
    if (!c)
        return Status::UnknownConstraint;
    if (s.constraints.count(c.id()))
        return Status::DuplicateConstraint;
    Impl::Tag tag;
    Impl::Row row = s.createRow(c, tag);
    Impl::Symbol subject = s.chooseSubject(row, tag);
    // Only dummies left means that required equalities already fix the expression. After x = 5, a
    // second x = 5 gives 0 and is kept under its own dummy, while x = 7 gives 2 and is refused.
    if (!subject.valid() && Impl::allDummies(row)) {
        if (!Impl::nearZero(row.constant()))
            return Status::Unsatisfiable;
        subject = tag.marker;
    }
    if (!subject.valid()) {
        if (!s.addWithArtificialVariable(row)) {
            // The row is in the tableau now; take it out again so the
            // solver stays as it was before the call.
            s.removeInstalled(c, tag);
            return Status::Unsatisfiable;
        }
    } else {
        row.solveFor(subject);
        s.substitute(subject, row);
        s.rows.emplace(subject, std::move(row));
    }
    s.constraints.emplace(c.id(), std::make_pair(c, tag));
    s.optimize(s.objective);
    return Status::Ok;
}

Solver::Status Solver::removeConstraint(const SolverConstraint& c)
{
    Impl& s = *m_impl;
    auto it = c ? s.constraints.find(c.id()) : s.constraints.end();
    if (it == s.constraints.end())
        return Status::UnknownConstraint;
    // Tag and constraint are copied because the erase destroys the map entry, and the removal
    // still needs the strength.
    Impl::Tag tag = it->second.second;
    SolverConstraint held = it->second.first;
    s.constraints.erase(it);
    s.removeInstalled(held, tag);
    return Status::Ok;
}

bool Solver::hasConstraint(const SolverConstraint& c) const { return c && m_impl->constraints.count(c.id()); }

Solver::Status Solver::addEditVariable(const SolverVariable& v, double strength)
{
    Impl& s = *m_impl;
    if (s.edits.count(v.id()))
        return Status::DuplicateEdit;
    // A required equality has no error symbols, and suggestValue() works through those.
    if (strength >= strength::required)
        return Status::BadStrength;
    SolverConstraint c(LinearExpression(v), RelationalOperator::Equal, strength);
    Status st = addConstraint(c);
    if (st != Status::Ok)
        return st;
    s.edits.emplace(v.id(), Impl::EditInfo { s.constraints.at(c.id()).second, c, 0 });
    return Status::Ok;
}

Solver::Status Solver::removeEditVariable(const SolverVariable& v)
{
    Impl& s = *m_impl;
    auto it = s.edits.find(v.id());
    if (it == s.edits.end())
        return Status::UnknownEdit;
    removeConstraint(it->second.constraint);
    s.edits.erase(it);
    return Status::Ok;
}

bool Solver::hasEditVariable(const SolverVariable& v) const { return m_impl->edits.count(v.id()); }

Solver::Status Solver::suggestValue(const SolverVariable& v, double value)
{
    Impl& s = *m_impl;
    auto it = s.edits.find(v.id());
    if (it == s.edits.end())
        return Status::UnknownEdit;
    Impl::EditInfo& info = it->second;
    double delta = value - info.constant;
    info.constant = value;
    if (delta == 0)
        return Status::Ok;
    // The target sits in the error symbols: plus = expression - target + minus. Raising the target
    // by delta therefore lowers a basic plus, or raises a basic minus, by that amount.
    auto rowIt = s.rows.find(info.tag.marker);
    if (rowIt != s.rows.end()) {
        if (rowIt->second.add(-delta) < 0)
            s.infeasible.push_back(info.tag.marker);
        s.dualOptimize();
        return Status::Ok;
    }
    rowIt = s.rows.find(info.tag.other);
    if (rowIt != s.rows.end()) {
        if (rowIt->second.add(delta) < 0)
            s.infeasible.push_back(info.tag.other);
        s.dualOptimize();
        return Status::Ok;
    }
    // Neither error is basic, so the shift reaches the rows through the marker's coefficient. With
    // v = 0 + plus - minus, a first suggestion of 50 adds 50 * 1 and v becomes 50.
    for (auto& [sym, row] : s.rows) {
        double c = row.coefficientFor(info.tag.marker);
        // add() comes before the kind test so that external rows move too, though only slack and
        // error rows are queued.
        if (c != 0 && row.add(delta * c) < 0 && sym.kind != Impl::Symbol::Kind::External)
            s.infeasible.push_back(sym);
    }
    s.dualOptimize();
    return Status::Ok;
}

// A variable without a row is non-basic and gets 0. The other solver calls leave variable values
// alone, so call this after a batch of changes.
void Solver::updateVariables()
{
    for (auto& [id, entry] : m_impl->vars) {
        auto it = m_impl->rows.find(entry.second);
        entry.first.setValue(it == m_impl->rows.end() ? 0.0 : it->second.constant());
    }
}

void Solver::reset() { m_impl = std::make_unique<Impl>(); }

std::size_t Solver::rowCount() const { return m_impl->rows.size(); }

} // namespace platform
