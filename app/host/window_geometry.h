#pragma once
// Where the window opens: the place kept from the last run, brought back
// onto the screens that exist now, or the first start's size.
#include <QList>
#include <QRect>
#include <QString>

#include <optional>

namespace duradozedi {

struct WindowPlace {
    QRect geometry;  // the normal (not maximised) frame
    bool maximised = false;
    friend bool operator==(const WindowPlace&, const WindowPlace&) = default;
};

inline constexpr QSize kFirstWindowSize{1280, 800};
inline constexpr QSize kMinimumWindowSize{900, 600};

// The kept place as text ("x y width height maximised"), and back; nothing
// when the text is not one.
QString windowPlaceText(const WindowPlace& place);
std::optional<WindowPlace> parseWindowPlace(const QString& text);

// `screens` are the available areas of the screens, the primary first; the
// place is the frame's top-left corner with the inside's size. The
// kept place goes to the screen it overlaps most (the primary when it
// overlaps none), no larger than that screen and wholly inside it; without
// one, the window opens centred on the primary screen at the first size or
// the screen's size, whichever is smaller.
WindowPlace placeWindow(const std::optional<WindowPlace>& kept, const QList<QRect>& screens);

}  // namespace duradozedi
