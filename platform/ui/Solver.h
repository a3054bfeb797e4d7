#pragma once
// An incremental linear-arithmetic constraint solver after the Cassowary
// algorithm (Badros, Borning and Stuckey, 2001): equalities and
// inequalities over real variables, required ones held exactly and weaker
// ones satisfied rank by rank as far as their strengths allow, with constraints added
// and removed one at a time and edit variables whose suggested values are
// re-solved by the dual simplex without starting again.
// Not thread-safe: a solver and its variables are used on one thread.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform {

class SolverVariable {
public:
    SolverVariable() : m_data(std::make_shared<Data>()) { }
    explicit SolverVariable(std::string name) : m_data(std::make_shared<Data>()) { m_data->name = std::move(name); }

    double value() const { return m_data->value; }
    void setValue(double v) const { m_data->value = v; }
    const std::string& name() const { return m_data->name; }
    const void* id() const { return m_data.get(); }
    bool operator==(const SolverVariable& other) const { return m_data == other.m_data; }

private:
    struct Data {
        std::string name;
        double value { 0 };
    };
    std::shared_ptr<Data> m_data;
};

struct SolverTerm {
    SolverVariable variable;
    double coefficient { 1 };
};

// c0 + sum(coefficient * variable).
class LinearExpression {
public:
    LinearExpression(double constant = 0) : m_constant(constant) { }
    LinearExpression(const SolverVariable& v, double coefficient = 1) { m_terms.push_back({ v, coefficient }); }

    const std::vector<SolverTerm>& terms() const { return m_terms; }
    double constant() const { return m_constant; }
    double value() const;

    LinearExpression& operator+=(const LinearExpression& other);
    LinearExpression& operator-=(const LinearExpression& other);
    LinearExpression& operator*=(double k);

private:
    std::vector<SolverTerm> m_terms;
    double m_constant { 0 };
};

inline LinearExpression operator+(LinearExpression a, const LinearExpression& b) { return a += b; }
inline LinearExpression operator-(LinearExpression a, const LinearExpression& b) { return a -= b; }
inline LinearExpression operator*(LinearExpression a, double k) { return a *= k; }
inline LinearExpression operator*(double k, LinearExpression a) { return a *= k; }
inline LinearExpression operator+(const SolverVariable& a, const LinearExpression& b) { return LinearExpression(a) + b; }
inline LinearExpression operator-(const SolverVariable& a, const LinearExpression& b) { return LinearExpression(a) - b; }
inline LinearExpression operator*(const SolverVariable& a, double k) { return LinearExpression(a, k); }
inline LinearExpression operator*(double k, const SolverVariable& a) { return LinearExpression(a, k); }

// Strengths: required is absolute; anything less is a rank. Ranks are
// strict: the solver first satisfies the strongest rank as well as it can,
// then the next one within what that leaves, and so on (lexicographic
// optimisation), so no number of weaker constraints outweighs a stronger
// one. Constraints of one rank weigh the same.
namespace strength {
inline constexpr double required = 1e15;
// The rank of a layout priority: 1000 and above are required; 1 to 999
// rank by their value (below 0 counts as 0).
double fromPriority(double priority);
} // namespace strength

enum class RelationalOperator { LessOrEqual, Equal, GreaterOrEqual };

// expression OP 0, at a strength.
class SolverConstraint {
public:
    SolverConstraint() = default;
    SolverConstraint(LinearExpression expression, RelationalOperator op, double strength = strength::required);

    const LinearExpression& expression() const { return m_data->expression; }
    RelationalOperator op() const { return m_data->op; }
    double strength() const { return m_data->strength; }
    bool isRequired() const { return m_data->strength >= strength::required; }
    const void* id() const { return m_data.get(); }
    explicit operator bool() const { return static_cast<bool>(m_data); }
    bool operator==(const SolverConstraint& other) const { return m_data == other.m_data; }

private:
    struct Data {
        LinearExpression expression;
        RelationalOperator op;
        double strength;
    };
    std::shared_ptr<Data> m_data;
};

// lhs OP rhs, as a constraint.
SolverConstraint makeConstraint(const LinearExpression& lhs, RelationalOperator op, const LinearExpression& rhs,
    double strength = strength::required);

class Solver {
public:
    enum class Status { Ok, DuplicateConstraint, UnknownConstraint, Unsatisfiable, BadStrength, DuplicateEdit, UnknownEdit };

    Solver();
    ~Solver();
    Solver(const Solver&) = delete;
    Solver& operator=(const Solver&) = delete;

    Status addConstraint(const SolverConstraint& constraint);
    Status removeConstraint(const SolverConstraint& constraint);
    bool hasConstraint(const SolverConstraint& constraint) const;

    // An edit variable takes suggested values at a strength below required.
    Status addEditVariable(const SolverVariable& variable, double strength);
    Status removeEditVariable(const SolverVariable& variable);
    bool hasEditVariable(const SolverVariable& variable) const;
    Status suggestValue(const SolverVariable& variable, double value);

    // Copies the solution into the variables.
    void updateVariables();
    void reset();

    std::size_t rowCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace platform
