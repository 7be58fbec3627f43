/*
 * Converts TColor values, which hold red in the lowest byte, to plain RGB, to 32-bit pixels and to
 * and from Qt colours. A negative value names a system colour, so the conversions to pixels and to
 * QColor first go through ColorToRGB. That lookup asks the running GUI application's palette and
 * falls back to a fixed table. Nothing is cached, so a changed palette shows at the next call.
 */
#include "util/colors.h"

#include <QGuiApplication>
#include <QPalette>

namespace tuvo {
namespace {

// Classic desktop defaults, used when no GUI application is running (tools, tests).
constexpr TColor kDefaults[31] = {
    0xC8C8C8, 0x000000, 0xD1B499, 0xDBCDBF, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
    0x000000, 0x000000, 0xB4B4B4, 0xFCF7F4, 0xABABAB, 0xD77800, 0xFFFFFF, 0xF0F0F0,
    0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
    0xE1FFFF, 0x000000, 0xCC6600, 0xEAD1B9, 0xF2E4D7, 0xFF9933, 0xF0F0F0};

TColor FromQColor(const QColor& c) { return RGBColor(c.red(), c.green(), c.blue()); }

// On false the role is left unset, so callers must not use it.
bool PaletteRole(int index, QPalette::ColorGroup& group, QPalette::ColorRole& role) {
  group = QPalette::Active;
  switch (index) {
    case COLOR_MENU: case COLOR_MENUBAR: role = QPalette::Window; return true;
    case COLOR_WINDOW: role = QPalette::Base; return true;
    case COLOR_MENUTEXT: case COLOR_WINDOWTEXT: role = QPalette::WindowText; return true;
    case COLOR_HIGHLIGHT: case COLOR_MENUHILIGHT: role = QPalette::Highlight; return true;
    case COLOR_HIGHLIGHTTEXT: role = QPalette::HighlightedText; return true;
    case COLOR_BTNFACE: role = QPalette::Button; return true;
    case COLOR_BTNSHADOW: role = QPalette::Dark; return true;
    case COLOR_BTNTEXT: role = QPalette::ButtonText; return true;
    case COLOR_BTNHIGHLIGHT: role = QPalette::Light; return true;
    case COLOR_3DDKSHADOW: role = QPalette::Shadow; return true;
    case COLOR_3DLIGHT: role = QPalette::Midlight; return true;
    case COLOR_INFOTEXT: role = QPalette::ToolTipText; return true;
    case COLOR_INFOBK: role = QPalette::ToolTipBase; return true;
    case COLOR_HOTLIGHT: role = QPalette::Link; return true;
    // Grey text has no role of its own here; it is the ordinary text colour of the disabled group.
    case COLOR_GRAYTEXT: group = QPalette::Disabled; role = QPalette::Text; return true;
    default: return false;
  }
}

}  // namespace

TColor SystemColorToRGB(int index) {
  // An index outside the table's 31 entries gives black.
  if (index < 0 || index > 30) return 0;
  // The cast is null both without an application and with a console-only one, neither of which has
  // a palette to ask.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
    if (PaletteRole(index, group, role)) return FromQColor(QGuiApplication::palette().color(group, role));
  }
  return kDefaults[index];
}

TColor ColorToRGB(TColor color) {
  // Only the low byte selects the entry; the other bits merely mark the value as a system colour.
  if (color < 0) return SystemColorToRGB(color & 0xFF);
  return color;
}

uint32_t ColorToPixel(TColor color) {
  const uint32_t c = static_cast<uint32_t>(ColorToRGB(color));
  // Red and blue trade places, green stays, and alpha is set to opaque: 0xD77800 becomes
  // 0xFF0078D7.
  return 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

QColor ColorToQColor(TColor color) {
  const TColor c = ColorToRGB(color);
  return QColor(ColorRed(c), ColorGreen(c), ColorBlue(c));
}

TColor QColorToColor(const QColor& color) { return FromQColor(color); }

}  // namespace tuvo
