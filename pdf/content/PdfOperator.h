#pragma once

#include "pdf/objects/PdfObject.h"
#include "pdf/objects/SmallObjectPool.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

// One operator of a content stream with the operands written before it.
class CPdfOperator : public IPdfRenderable, public CPooledObject {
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
    int GetOperandCount() const { return m_operandCount; }
    // The operand at index (0-based), owned by the operator; nullptr when out of range.
    IPdfObject* GetOperand(int index) const;
    // Replaces the operand at index, when there is one.
    void SetOperand(int index, std::unique_ptr<IPdfObject> operand);
    void TakeOperands(std::vector<std::unique_ptr<IPdfObject>>& operands);

private:
    // Nearly every operator has at most six operands (cm, Tm, d0-d1 and the
    // colour operators among the longest): they are held in place, so a
    // page's thousands of operators need no list of their own on the heap.
    static constexpr int kOperandsInPlace = 6;

    std::unique_ptr<IPdfObject>& OperandAt(int index)
    {
        return index < kOperandsInPlace ? m_inPlace[static_cast<size_t>(index)]
                                        : m_more[static_cast<size_t>(index - kOperandsInPlace)];
    }
    const std::unique_ptr<IPdfObject>& OperandAt(int index) const
    {
        return const_cast<CPdfOperator*>(this)->OperandAt(index);
    }

    std::string m_name;
    int m_operandCount = 0;
    std::array<std::unique_ptr<IPdfObject>, kOperandsInPlace> m_inPlace;
    std::vector<std::unique_ptr<IPdfObject>> m_more; // operands after the first six
};
