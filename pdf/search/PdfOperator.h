#pragma once

#include "pdf/objects/PdfObject.h"

#include <memory>
#include <string>
#include <vector>

// One operator of a content stream with the operands written before it.
class CPdfOperator : public IPdfRenderable {
public:
    explicit CPdfOperator(std::string name = std::string()) : m_name(std::move(name)) {}
    // Deep copy: the name and a clone of every operand.
    CPdfOperator(const CPdfOperator& other);
    CPdfOperator& operator=(const CPdfOperator&) = delete;
    ~CPdfOperator() override = default;

    // Operands rendered and each followed by one space, then the name.
    int GetMaxRenderingLen() const override;
    void Render(char** out, int* length) const override;
    void AppendRendering(std::string& out) const override;

    // A deep copy of the same class (an inline image stays one).
    virtual std::unique_ptr<CPdfOperator> Copy() const;

    const std::string& GetName() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }

    // Takes ownership; a null pointer is ignored.
    void AddOperand(std::unique_ptr<IPdfObject> operand);
    int GetOperandCount() const { return static_cast<int>(m_operands.size()); }
    // The operand at index (0-based), owned by the operator; nullptr when out of range.
    IPdfObject* GetOperand(int index) const;
    // Replaces the operand at index, when there is one.
    void SetOperand(int index, std::unique_ptr<IPdfObject> operand);
    void TakeOperands(std::vector<std::unique_ptr<IPdfObject>>& operands);

private:
    std::string m_name;
    std::vector<std::unique_ptr<IPdfObject>> m_operands;
};
