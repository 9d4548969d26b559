// How the layer turns Qt's input into the forms' events: pixel coordinates, the keys and
// buttons held, the keys a key handler is told about, and the guard around the handlers
// an event runs. For the layer's own sources only.
#pragma once

#include "Forms.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <utility>

namespace form_events {

inline std::int32_t ToInt32(std::int64_t value) {
    return std::int32_t(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

inline std::int64_t ToPixel(qreal value) {
    if (!std::isfinite(value)) {
        return value < 0 ? INT32_MIN : INT32_MAX;
    }
    return std::int64_t(std::floor(std::clamp<qreal>(value, -1e15, 1e15)));
}

inline TShiftState ShiftState(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
    static const std::pair<Qt::KeyboardModifier, TShiftState> kKeys[] = {
        {Qt::ShiftModifier, ssShift}, {Qt::AltModifier, ssAlt}, {Qt::ControlModifier, ssCtrl}};
    static const std::pair<Qt::MouseButton, TShiftState> kButtons[] = {
        {Qt::LeftButton, ssLeft}, {Qt::RightButton, ssRight}, {Qt::MiddleButton, ssMiddle}};
    TShiftState shift = 0;
    for (const auto& [key, state] : kKeys) {
        if (modifiers & key) {
            shift |= state;
        }
    }
    for (const auto& [button, state] : kButtons) {
        if (buttons & button) {
            shift |= state;
        }
    }
    return shift;
}

// The virtual-key code of the keys a key handler is told about; 0 for the others.
inline WORD VirtualKey(int key) {
    static const std::pair<int, WORD> kKeys[] = {
        {Qt::Key_Return, VK_RETURN}, {Qt::Key_Enter, VK_RETURN}, {Qt::Key_Space, VK_SPACE},
        {Qt::Key_End, VK_END},       {Qt::Key_Home, VK_HOME},    {Qt::Key_Left, VK_LEFT},
        {Qt::Key_Up, VK_UP},         {Qt::Key_Right, VK_RIGHT},  {Qt::Key_Down, VK_DOWN},
        {Qt::Key_F10, VK_F10},
    };
    for (const auto& [qt, virtualKey] : kKeys) {
        if (qt == key) {
            return virtualKey;
        }
    }
    return 0;
}

inline TMouseButton ButtonOf(Qt::MouseButton button) {
    switch (button) {
    case Qt::RightButton:
        return mbRight;
    case Qt::MiddleButton:
        return mbMiddle;
    default:
        return mbLeft;
    }
}

// Runs the handlers of an event. An exception that escapes them is shown in the error
// box right here: Qt's event delivery is not built to pass exceptions, and its frames
// would be left without their cleanup (leaking the event's copies and worse).
template <typename Handlers> void Guarded(Handlers&& handlers) {
    try {
        handlers();
    } catch (const std::exception& error) {
        Application->ShowException(error);
    } catch (...) {
        Application->ShowException(std::runtime_error("Unknown error"));
    }
}

} // namespace form_events
