#pragma once
// The bindings of a PDU, in order.
// Not thread-safe: used on one thread at a time.

#include <memory>
#include <optional>
#include <vector>

#include "discovery/snmp/GBSNMPVariable.h"

class GBSNMPVariablesList {
public:
    using Variables = std::vector<std::shared_ptr<GBSNMPVariable>>;

    static std::shared_ptr<GBSNMPVariablesList> variablesList() { return std::make_shared<GBSNMPVariablesList>(); }
    GBSNMPVariablesList() = default;
    explicit GBSNMPVariablesList(Variables variables) : m_variables(std::move(variables)) { }
    static std::shared_ptr<GBSNMPVariablesList> variablesListWithDecoder(GBSNMPDecoder& decoder);

    const Variables& variables() const { return m_variables; }
    void addVariable(std::shared_ptr<GBSNMPVariable> variable)
    {
        if (variable)
            m_variables.push_back(std::move(variable));
    }
    // Null when no variable can be encoded.
    std::optional<platform::Data> encode() const;

    Variables::const_iterator begin() const { return m_variables.begin(); }
    Variables::const_iterator end() const { return m_variables.end(); }

private:
    Variables m_variables;
};
