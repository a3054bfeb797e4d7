#pragma once
// What the theme builder asks a cell when it answers a row height: the
// cell's height for a table width (0: no height of its own, the row gets
// 44), and whether the cell insets itself from the table's edges.

class MPSelfAligningTableViewCell {
public:
    virtual ~MPSelfAligningTableViewCell() = default;
    // The selector keeps its spelling.
    [[nodiscard]] virtual double calculateHeigthForWidth(double width) = 0;
    [[nodiscard]] virtual bool hasMargins() const = 0;
    virtual void setHasMargins(bool hasMargins) = 0;
};
