// The settings window on GTK 3. Its layout follows the old dialog of 363 x 193 dialog
// units in "MS Sans Serif" 8 (1.5 pixels a unit across, 1.625 down): a window of
// 545 x 315 pixels. A style sheet of our own sets a small font and tight padding, so
// the controls fit as they did and the window looks the same on every desktop theme
// (the picture tests compare it with a stored one).
#include "platform/SettingsWindow.h"

#include <gtk/gtk.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/Event.h"

namespace platform {
namespace {

constexpr int kWindowWidth = 545;
constexpr int kWindowHeight = 315;
constexpr int kBannerHeight = 62;
constexpr guint kSignalWatchMs = 50;  // how soon a SIGTERM or SIGINT ends the window

constexpr const char* kStyle =
    "* { font-family: \"DejaVu Sans\"; font-size: 8pt; }"
    "window { background-color: #ece9d8; }"
    "button, combobox button { padding: 1px 6px; min-height: 18px; }"
    "checkbutton { padding: 0; }";

// The controls of the window, by the presenter's enums.
struct Controls {
  GtkWidget* window = nullptr;
  GtkWidget* lists[kSettingsListCount] = {};
  GtkWidget* checks[kSettingsCheckCount] = {};
  GtkWidget* advancedGroup = nullptr;  // what the Advanced check box enables
  std::vector<std::string> shownItems[kSettingsListCount];
  SettingsPresenter* presenter = nullptr;
  bool isShowing = false;  // set while the state is put on screen: no reports then
  std::optional<SettingsResult> result;
};

void Finish(Controls* controls, SettingsResult result) {
  if (controls->result) return;
  controls->result = result;
  gtk_main_quit();
}

// Puts the presenter's state on screen; a list is refilled only when its items changed.
void ShowState(Controls* controls) {
  controls->isShowing = true;
  const SettingsPresenter& presenter = *controls->presenter;
  for (int index = 0; index < kSettingsListCount; ++index) {
    const auto list = static_cast<SettingsList>(index);
    auto* combo = GTK_COMBO_BOX_TEXT(controls->lists[index]);
    std::vector<std::string> items = presenter.Items(list);
    if (items != controls->shownItems[index]) {
      gtk_combo_box_text_remove_all(combo);
      for (const std::string& item : items) gtk_combo_box_text_append_text(combo, item.c_str());
      controls->shownItems[index] = std::move(items);
    }
    gtk_combo_box_set_active(GTK_COMBO_BOX(combo), presenter.Selection(list));
  }
  for (int index = 0; index < kSettingsCheckCount; ++index) {
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(controls->checks[index]),
                                 presenter.IsChecked(static_cast<SettingsCheck>(index)));
  }
  gtk_widget_set_sensitive(controls->advancedGroup, presenter.IsAdvancedEnabled());
  controls->isShowing = false;
}

// The signal handlers find their control's enum value in the widget's data.
int ControlIndex(GtkWidget* widget) { return GPOINTER_TO_INT(g_object_get_data(G_OBJECT(widget), "korvel-index")); }

void OnListChanged(GtkComboBox* combo, gpointer data) {
  auto* controls = static_cast<Controls*>(data);
  if (controls->isShowing) return;
  controls->presenter->OnSelect(static_cast<SettingsList>(ControlIndex(GTK_WIDGET(combo))),
                                gtk_combo_box_get_active(combo));
  ShowState(controls);
}

void OnCheckToggled(GtkToggleButton* button, gpointer data) {
  auto* controls = static_cast<Controls*>(data);
  if (controls->isShowing) return;
  controls->presenter->OnCheck(static_cast<SettingsCheck>(ControlIndex(GTK_WIDGET(button))),
                               gtk_toggle_button_get_active(button));
  ShowState(controls);
}

gboolean OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto* controls = static_cast<Controls*>(data);
  switch (event->keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
      Finish(controls, SettingsResult::Confirmed);
      return TRUE;
    case GDK_KEY_Escape:
      Finish(controls, SettingsResult::Cancelled);
      return TRUE;
    default:
      return FALSE;
  }
}

gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
  Finish(static_cast<Controls*>(data), SettingsResult::Cancelled);
  return TRUE;
}

// Without a window manager nobody hands out the focus: the window takes it once it
// can be seen. With one, this is the request the manager grants anyway.
gboolean OnMapped(GtkWidget* widget, GdkEvent*, gpointer) {
  gdk_window_focus(gtk_widget_get_window(widget), GDK_CURRENT_TIME);
  return FALSE;
}

// The banner: a dark blue fall to black under the title, drawn here so the program
// carries no picture of its own for it.
gboolean DrawBanner(GtkWidget* widget, cairo_t* cairo, gpointer title) {
  const double width = gtk_widget_get_allocated_width(widget);
  const double height = gtk_widget_get_allocated_height(widget);
  cairo_pattern_t* fall = cairo_pattern_create_linear(0, 0, 0, height);
  cairo_pattern_add_color_stop_rgb(fall, 0.0, 0.12, 0.20, 0.42);
  cairo_pattern_add_color_stop_rgb(fall, 1.0, 0.0, 0.0, 0.0);
  cairo_set_source(cairo, fall);
  cairo_paint(cairo);
  cairo_pattern_destroy(fall);
  cairo_set_source_rgb(cairo, 0.85, 0.55, 0.10);
  cairo_rectangle(cairo, 0, height - 3, width, 3);
  cairo_fill(cairo);
  cairo_select_font_face(cairo, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cairo, 30);
  cairo_set_source_rgb(cairo, 0.95, 0.95, 0.90);
  cairo_move_to(cairo, 16, height - 18);
  cairo_show_text(cairo, static_cast<const char*>(title));
  return TRUE;
}

GtkWidget* MakeList(Controls* controls, SettingsList list) {
  GtkWidget* combo = gtk_combo_box_text_new();
  // A long item is cut with an ellipsis rather than widening the list past its place.
  GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(combo));
  for (GList* cell = cells; cell; cell = cell->next) {
    g_object_set(cell->data, "ellipsize", PANGO_ELLIPSIZE_END, "max-width-chars", 20, nullptr);
  }
  g_list_free(cells);
  g_object_set_data(G_OBJECT(combo), "korvel-index", GINT_TO_POINTER(static_cast<int>(list)));
  g_signal_connect(combo, "changed", G_CALLBACK(OnListChanged), controls);
  controls->lists[static_cast<int>(list)] = combo;
  return combo;
}

// A text longer than maxChars goes on over a second line.
GtkWidget* MakeCheck(Controls* controls, SettingsCheck check, const char* text, int maxChars = 60) {
  GtkWidget* button = gtk_check_button_new_with_label(text);
  GtkWidget* label = gtk_bin_get_child(GTK_BIN(button));
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_max_width_chars(GTK_LABEL(label), maxChars);
  gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
  g_object_set_data(G_OBJECT(button), "korvel-index", GINT_TO_POINTER(static_cast<int>(check)));
  g_signal_connect(button, "toggled", G_CALLBACK(OnCheckToggled), controls);
  controls->checks[static_cast<int>(check)] = button;
  return button;
}

GtkWidget* MakeLabel(const char* text) {
  GtkWidget* label = gtk_label_new(text);
  gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
  return label;
}

void Place(GtkWidget* fixed, GtkWidget* widget, int x, int y, int width) {
  gtk_widget_set_size_request(widget, width, -1);
  gtk_fixed_put(GTK_FIXED(fixed), widget, x, y);
}

// The additional settings: five lists with their labels and the trilinear check box, in
// a frame whose label is the check box that enables them.
GtkWidget* MakeAdvancedGroup(Controls* controls) {
  GtkWidget* frame = gtk_frame_new(nullptr);
  gtk_frame_set_label_widget(GTK_FRAME(frame),
                             MakeCheck(controls, SettingsCheck::Advanced, "Дополнительные настойки"));
  GtkWidget* grid = gtk_grid_new();
  gtk_grid_set_row_spacing(GTK_GRID(grid), 6);
  gtk_grid_set_column_spacing(GTK_GRID(grid), 8);
  gtk_container_set_border_width(GTK_CONTAINER(grid), 8);
  const struct {
    const char* label;
    SettingsList list;
  } rows[] = {
      {"Режим рендера:", SettingsList::RenderPath},
      {"Качество постобработки:", SettingsList::PostProcess},
      {"Качество текстур:", SettingsList::TextureQuality},
      {"Режим сглаживания:", SettingsList::Antialiasing},
      {"Анизотропная фильтрация:", SettingsList::Anisotropy},
  };
  int row = 0;
  for (const auto& entry : rows) {
    gtk_grid_attach(GTK_GRID(grid), MakeLabel(entry.label), 0, row, 1, 1);
    GtkWidget* combo = MakeList(controls, entry.list);
    gtk_widget_set_size_request(combo, 164, -1);
    gtk_widget_set_hexpand(combo, TRUE);
    gtk_grid_attach(GTK_GRID(grid), combo, 1, row, 1, 1);
    ++row;
  }
  gtk_grid_attach(GTK_GRID(grid), MakeCheck(controls, SettingsCheck::Trilinear, "Трилинейная фильтрация"), 0,
                  row, 2, 1);
  gtk_container_add(GTK_CONTAINER(frame), grid);
  controls->advancedGroup = grid;
  return frame;
}

GtkWidget* MakeWindow(Controls* controls, const char* title) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), title);
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  gtk_window_set_default_size(GTK_WINDOW(window), kWindowWidth, kWindowHeight);
  gtk_widget_set_size_request(window, kWindowWidth, kWindowHeight);

  GtkWidget* fixed = gtk_fixed_new();
  GtkWidget* banner = gtk_drawing_area_new();
  gtk_widget_set_size_request(banner, kWindowWidth, kBannerHeight);
  g_signal_connect(banner, "draw", G_CALLBACK(DrawBanner), const_cast<char*>(title));
  gtk_fixed_put(GTK_FIXED(fixed), banner, 0, 0);

  Place(fixed, MakeLabel("Разрешение экрана:"), 12, 74, 158);
  Place(fixed, MakeList(controls, SettingsList::Resolution), 12, 92, 158);
  Place(fixed, MakeLabel("Частота обновления:"), 12, 126, 158);
  Place(fixed, MakeList(controls, SettingsList::RefreshRate), 12, 144, 158);
  Place(fixed, MakeCheck(controls, SettingsCheck::Shadows, "Динамические тени"), 12, 182, 166);
  Place(fixed, MakeCheck(controls, SettingsCheck::Environment, "Использовать карты окружения", 22), 12, 204, 166);
  Place(fixed, MakeCheck(controls, SettingsCheck::ShowFps, "Показать fps"), 12, 240, 166);
  Place(fixed, MakeAdvancedGroup(controls), 186, 70, 350);
  Place(fixed, MakeCheck(controls, SettingsCheck::ShowAtStart, "Показывать настройки при каждом старте игры"), 12,
        282, 320);

  GtkWidget* ok = gtk_button_new_with_label("Применить");
  GtkWidget* cancel = gtk_button_new_with_label("Отменить");
  g_signal_connect_swapped(ok, "clicked", G_CALLBACK(+[](Controls* c) { Finish(c, SettingsResult::Confirmed); }),
                           controls);
  g_signal_connect_swapped(cancel, "clicked",
                           G_CALLBACK(+[](Controls* c) { Finish(c, SettingsResult::Cancelled); }), controls);
  Place(fixed, ok, 340, 278, 92);
  Place(fixed, cancel, 440, 278, 92);
  gtk_widget_set_can_default(ok, TRUE);
  gtk_container_add(GTK_CONTAINER(window), fixed);
  gtk_widget_grab_default(ok);

  g_signal_connect(window, "key-press-event", G_CALLBACK(OnKeyPress), controls);
  g_signal_connect(window, "delete-event", G_CALLBACK(OnDelete), controls);
  g_signal_connect(window, "map-event", G_CALLBACK(OnMapped), nullptr);
  return window;
}

// Environment values GTK reads, set while the window runs only (the game's children
// get the user's own): the accessibility bridge and GIO's virtual file systems would
// reach for D-Bus.
class QuietGtkEnvironment {
 public:
  QuietGtkEnvironment() {
    Set("NO_AT_BRIDGE", "1");
    Set("GIO_USE_VFS", "local");
  }
  ~QuietGtkEnvironment() {
    for (const Saved& saved : savedValues) {
      if (saved.value) {
        g_setenv(saved.name, saved.value->c_str(), TRUE);
      } else {
        g_unsetenv(saved.name);
      }
    }
  }

 private:
  struct Saved {
    const char* name;
    std::optional<std::string> value;
  };
  void Set(const char* name, const char* value) {
    const char* old = g_getenv(name);
    savedValues.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    g_setenv(name, value, TRUE);
  }
  std::vector<Saved> savedValues;
};

// GTK starts once a process and keeps its display; a second start would fail.
bool StartGtk() {
  static bool isStarted = false;
  static bool isTried = false;
  if (isTried) return isStarted;
  isTried = true;
  // GTK would switch the process to the user's locale: numbers in config.cfg and the
  // scene files would then be written with commas.
  gtk_disable_setlocale();
  isStarted = gtk_init_check(nullptr, nullptr);
  if (isStarted) {
    GtkCssProvider* style = gtk_css_provider_new();
    gtk_css_provider_load_from_data(style, kStyle, -1, nullptr);
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(style),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(style);
  }
  return isStarted;
}

}  // namespace

SettingsResult RunSettingsWindow(SettingsPresenter& presenter, const char* utf8Title) {
  const QuietGtkEnvironment quiet;
  if (!StartGtk()) return SettingsResult::NotShown;
  Controls controls;
  controls.presenter = &presenter;
  controls.window = MakeWindow(&controls, utf8Title);
  ShowState(&controls);
  gtk_widget_show_all(controls.window);
  // SIGTERM and SIGINT only set a flag, which GTK's loop never reads: the window looks
  // for it and ends as Cancel does.
  const guint signalWatch = g_timeout_add(
      kSignalWatchMs,
      +[](gpointer data) -> gboolean {
        if (IsCloseSignalPending()) Finish(static_cast<Controls*>(data), SettingsResult::Cancelled);
        return G_SOURCE_CONTINUE;
      },
      &controls);
  gtk_main();
  g_source_remove(signalWatch);

  gtk_widget_destroy(controls.window);
  // The window must be gone from the screen before SDL opens the game window.
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
  gdk_display_sync(gdk_display_get_default());
  return controls.result.value_or(SettingsResult::Cancelled);
}

}  // namespace platform
