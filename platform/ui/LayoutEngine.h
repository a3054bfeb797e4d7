#pragma once
// Turns the constraints of one layout island (a window or a cell and the
// views inside it) into frames: views that translate their frames into
// constraints are pinned to their frames, the others take their frames
// from the solver. Changes are applied incrementally. Between a scroll view
// and the views inside it, the scroll view's edges and centres are those of
// its content (origin at its bounds origin); the content size follows on
// each axis whose far edge or centre a constraint names.
// Lives on the main thread with the views it serves.

#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/Solver.h"

namespace platform {

class LayoutEngine {
public:
    LayoutEngine();
    ~LayoutEngine();

    bool isDirty() const { return m_dirty; }
    void markDirty() { m_dirty = true; }
    void noteFrameChange(View* view);
    void noteBoundsOriginChange(View* view);
    void noteIntrinsicSizeChange(View* view);

    // Solves the island under `root` and sets the frames of the views that
    // do not translate their autoresizing masks.
    void solveAndApply(View& root);
    // The size of `root` its constraints settle at when its width and
    // height only weakly want `target`.
    Size fittingSize(View& root, Size target, double horizontalPriority, double verticalPriority);

    std::size_t installedConstraintCount() const { return m_installed.size(); }

private:
    struct Entry;
    struct Installed;

    void sync(View& root);
    // Answers whether any frame changed.
    bool applyFrames(View& root);
    Entry& entryFor(View* view);
    void updatePins(View* view, Entry& e, View& root);
    void updateIntrinsic(View* view, Entry& e);
    LinearExpression expressionFor(View* view, LayoutAttribute attribute);
    LinearExpression contentExpressionFor(View* view, LayoutAttribute attribute);
    void updateContentPins(View* view, Entry& e, View& root);
    bool install(const LayoutConstraintRef& c);
    void addOrReport(SolverConstraint sc, const LayoutConstraint* owner);

    Solver m_solver;
    std::unordered_map<View*, std::unique_ptr<Entry>> m_views;
    std::unordered_map<const LayoutConstraint*, std::unique_ptr<Installed>> m_installed;
    bool m_dirty { true };
    bool m_fitting { false };
    bool m_pinConflict { false };
    Size m_fittingTarget;
    double m_fittingPriority[2] { 50, 50 };
};

} // namespace platform
