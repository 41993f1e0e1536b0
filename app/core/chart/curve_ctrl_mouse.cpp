// What the chart control's mouse actions do: selection, the tooltip text, and in edit
// mode dragging, inserting and deleting points. Every change is first offered to the
// parent, which may refuse it; the parent may also change the curves while it decides,
// so nothing is touched after a notification that a removal made stale.
#include <algorithm>
#include <cstdio>

#include "curve_ctrl_core.h"

void CurveCtrlCore::ForgetCurve(const CCurve* curve) {
    // Called before a curve is erased, so the drag never refers to freed memory.
    if (curve == m_dragCurve) EndDrag();
}

void CurveCtrlCore::ForgetPoint(const CCurve* curve, int index) {
    // Dragging point 4: removing 2 makes it 3, removing 4 ends the drag, and removing a higher
    // index leaves it unchanged.
    if (curve != m_dragCurve) return;
    if (index == m_dragPoint) {
        EndDrag();
    } else if (index < m_dragPoint) {
        --m_dragPoint;
    }
}

void CurveCtrlCore::EndDrag() {
    // Running this again does nothing, so OnDragEnded fires once per drag.
    if (!m_dragCurve) return;
    m_dragCurve = nullptr;
    m_dragPoint = -1;
    OnDragEnded();
}

int CurveCtrlCore::FirstHit(ChartPoint p, CCurve** curve) const {
    *curve = nullptr;
    // Invisible curves are skipped and the first curve hit wins; a hit with index -1 means a
    // segment.
    for (const auto& c : m_curves) {
        int index = -1;
        if (c->m_visible && c->HitTest(p, &index)) {
            *curve = c.get();
            return index;
        }
    }
    return -1;
}

CurveCtrlCore::MoveResult CurveCtrlCore::OnMouseMoveAt(ChartPoint p) {
    MoveResult result;
    m_mouse = p;
    m_mouseInside = true;
    if (m_editMode && m_dragCurve) {
        // The point follows the mouse vertically, held inside the plot.
        ChartPoint held{m_plot.left, std::min(std::max(p.y, m_plot.top), m_plot.bottom)};
        float x = 0, y = 0;
        // Only y and the cached screen y change; the ranges are widened when the button is
        // released.
        if (ScreenToData(held, &x, &y)) {
            m_dragCurve->m_y[static_cast<size_t>(m_dragPoint)] = y;
            m_dragCurve->m_screenPoints[static_cast<size_t>(m_dragPoint)].y = held.y;
        }
        result.sizeCursor = true;
    } else {
        CCurve* hit = nullptr;
        const int index = FirstHit(p, &hit);
        // The tooltip is shown only for points, not segments, of selected curves.
        if (hit && hit->m_selected && index >= 0) {
            char text[160];
            std::snprintf(text, sizeof text, "%s[%d]: %.1f,%.1f", hit->m_name.c_str(), index,
                          double{hit->m_x[static_cast<size_t>(index)]},
                          double{hit->m_y[static_cast<size_t>(index)]});
            result.onSelectedPoint = true;
            result.tooltip = text;
            result.sizeCursor = m_editMode != 0;
        }
    }
    RequestRepaint();
    return result;
}

void CurveCtrlCore::OnLeftDown(ChartPoint p, bool shiftOrCtrl) {
    CCurve* hit = nullptr;
    const int index = FirstHit(p, &hit);
    if (m_editMode && hit && hit->m_selected) {
        EditClick(hit, index, p);
    } else {
        float x = 0, y = 0;
        // Outside the plot the conversion fails and (0, 0) is passed on in the notification.
        ScreenToData(p, &x, &y);
        if (shiftOrCtrl) {
            // A modifier click on nothing changes no selection.
            if (hit) ToggleSelection(hit, index, x, y);
        } else {
            SelectOnly(hit, index, x, y);
        }
        if (GetSelectedCount() == 0) m_editMode = 0;
    }
    RequestRepaint();
}

void CurveCtrlCore::ToggleSelection(CCurve* curve, int index, float x, float y) {
    const int was = curve->m_selected;
    // The change is applied before the parent is asked, and reverted on refusal unless a removal
    // during the call may have freed the curve.
    curve->m_selected = !was;
    const unsigned removals = m_removals;
    const long reply =
        NotifyParent(was ? kCurveNotifyDeselected : kCurveNotifySelected, curve, index, x, y);
    if (reply != 0 && removals == m_removals) curve->m_selected = was;
}

void CurveCtrlCore::SelectOnly(CCurve* hit, int index, float x, float y) {
    // Every curve is cleared without a deselection notification being sent.
    for (auto& c : m_curves) c->m_selected = 0;
    if (!hit) {
        // The reply is ignored here.
        NotifyParent(kCurveNotifyNothingHit, nullptr, -1, x, y);
        m_editMode = 0;
        return;
    }
    hit->m_selected = 1;
    const unsigned removals = m_removals;
    const long reply = NotifyParent(kCurveNotifySelected, hit, index, x, y);
    if (reply != 0 && removals == m_removals) hit->m_selected = 0;
}

void CurveCtrlCore::EditClick(CCurve* curve, int index, ChartPoint p) {
    // A hit on a point starts a drag and keeps the original values, so a refused move can be
    // restored.
    if (index >= 0) {
        m_dragCurve = curve;
        m_dragPoint = index;
        m_dragOriginX = curve->m_x[static_cast<size_t>(index)];
        m_dragOriginY = curve->m_y[static_cast<size_t>(index)];
        OnDragStarted();
        return;
    }
    float x = 0, y = 0;
    if (!ScreenToData(p, &x, &y)) return;
    // A hit on a segment inserts a point under the mouse; InsertPoint also resets the view to the
    // full x range.
    const int at = InsertPoint(curve, x, y);
    const unsigned removals = m_removals;
    const long reply = NotifyParent(kCurveNotifyPointInserted, curve, at, x, y);
    // A refusal deletes the inserted point, but only when no curve was removed and the index still
    // exists.
    if (reply != 0 && removals == m_removals && at < curve->GetPointCount()) {
        DeletePoint(curve, at);
    }
}

void CurveCtrlCore::OnLeftUp(ChartPoint /*p*/) {
    if (!m_dragCurve) return;
    const size_t at = static_cast<size_t>(m_dragPoint);
    const long reply = NotifyParent(kCurveNotifyPointMoved, m_dragCurve, m_dragPoint,
                                    m_dragCurve->m_x[at], m_dragCurve->m_y[at]);
    // A removal during the notification ended the drag (ForgetCurve/ForgetPoint).
    if (m_dragCurve) {
        const size_t now = static_cast<size_t>(m_dragPoint);
        // A refused move restores the values saved when the drag began.
        if (reply != 0) {
            m_dragCurve->m_x[now] = m_dragOriginX;
            m_dragCurve->m_y[now] = m_dragOriginY;
        } else {
            // An accepted move widens the y range to take in the new value.
            ExtendYRange(m_dragCurve->m_y[now], true);
            ExtendYRange(m_dragCurve->m_y[now], false);
        }
    }
    EndDrag();
    RequestRepaint();
}

void CurveCtrlCore::OnRightDown(ChartPoint p) {
    if (!m_editMode) return;
    CCurve* hit = nullptr;
    const int index = FirstHit(p, &hit);
    // Right clicks only delete points of selected curves.
    if (!hit || !hit->m_selected || index < 0) return;
    const unsigned removals = m_removals;
    const long reply =
        NotifyParent(kCurveNotifyPointDeleting, hit, index, hit->m_x[static_cast<size_t>(index)],
                     hit->m_y[static_cast<size_t>(index)]);
    // Deletes only on a zero reply, when no removal happened and the index is still in range.
    if (reply == 0 && removals == m_removals && index < hit->GetPointCount()) {
        DeletePoint(hit, index);
    }
    RequestRepaint();
}

void CurveCtrlCore::DeletePoint(CCurve* curve, int index) {
    // The drag index is adjusted before removal, while the index still names the point being
    // removed.
    ForgetPoint(curve, index);
    curve->RemovePoint(index);
    // Removing the last point removes the whole curve, which counts a removal and may clear edit
    // mode.
    if (curve->GetPointCount() == 0) RemoveCurve(GetIndex(curve));
}
