// Dialog views over GTK 3 windows. Each control of the template becomes a
// widget at its dialog-unit rectangle on a GtkLayout; hidden ones keep only
// their text. Changes the procedure makes never come back as messages, as
// with Win32's SendDlgItemMessage; the user's do.
#include "platform/linux/gtk/gtk_dialog.h"

#include <gtk/gtk.h>
#include <spawn.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "resources/cp1252.h"
#include "resources/dialogs.h"

// Handed to posix_spawnp so that the URL opener inherits this process's environment.
extern char** environ;

namespace linuxos {

namespace {

using resources::ControlKind;

// "MS Shell Dlg" 8 stands for the system's sans-serif face at 8 points.
constexpr const char* kFont = "Sans 8";

// Win32 controls are tighter than GTK's defaults: trim the padding so the
// widgets fit the dialog-unit rectangles made for them.
constexpr const char* kCss =
    ".marevia-dialog { font: 8pt Sans; }"
    ".marevia-dialog button { padding: 0px 4px; min-height: 0px; min-width: 0px; }"
    ".marevia-dialog combobox button { padding: 0px 4px; }"
    ".marevia-dialog scale { padding: 0px; margin: 0px; min-height: 0px; min-width: 0px; }"
    ".marevia-dialog scale slider { min-width: 10px; min-height: 10px; margin: -4px; }"
    ".marevia-dialog scale trough { min-height: 3px; min-width: 3px; }"
    ".marevia-dialog checkbutton, .marevia-dialog radiobutton { padding: 0px; min-height: 0px; }"
    ".marevia-dialog check, .marevia-dialog radio { min-width: 12px; min-height: 12px; margin: 0px 3px 0px 0px; }"
    ".marevia-dialog notebook tab { padding: 1px 6px; min-height: 0px; }";

// GTK is tried once and the outcome is remembered, so a missing display makes later calls fail at
// once. The style sheet is added to the whole screen, also once; its rules match just widgets
// under the marevia-dialog class.
bool StartGtk() {
  static int state = 0;  // 0 untried, 1 ready, -1 no display
  if (state == 0) {
    state = gtk_init_check(nullptr, nullptr) ? 1 : -1;
    if (state == 1) {
      GtkCssProvider* css = gtk_css_provider_new();
      gtk_css_provider_load_from_data(css, kCss, -1, nullptr);
      gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                                GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
      g_object_unref(css);
    }
  }
  return state == 1;
}

// Windows' base units: the average width of the 52 letters, rounded as
// GdiGetCharDimensions does, and the font's line height.
void MeasureFont(GtkWidget* widget, int* baseX, int* baseY) {
  // A string 364 pixels wide gives 364 / 26 = 14, then (14 + 1) / 2 = 7: the average letter width,
  // rounded using integers alone.
  PangoLayout* layout =
      gtk_widget_create_pango_layout(widget, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  PangoFontDescription* font = pango_font_description_from_string(kFont);
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  int width = 0, height = 0;
  pango_layout_get_pixel_size(layout, &width, &height);
  g_object_unref(layout);
  *baseX = (width / 26 + 1) / 2;
  *baseY = height;
}

// Win32 mnemonics ("&Aiuto") to GTK's ("_Aiuto"); a literal '_' is doubled.
std::string Mnemonic(const std::string& utf8) {
  // "R&&D_&x" becomes "R&D___x": the doubled '&' turns into a plain one, '_' is doubled, and the
  // single '&' becomes the mnemonic mark.
  std::string out;
  for (size_t i = 0; i < utf8.size(); ++i) {
    if (utf8[i] == '&') {
      if (i + 1 < utf8.size() && utf8[i + 1] == '&') {
        out += '&';
        ++i;
      } else {
        out += '_';
      }
    } else if (utf8[i] == '_') {
      out += "__";
    } else {
      out += utf8[i];
    }
  }
  return out;
}

// Windows of the views that exist now. RunDialog looks a parent handle up here before it treats it
// as a widget.
std::set<GtkWidget*>& LiveDialogs() {
  static std::set<GtkWidget*> windows;
  return windows;
}

class GtkDialogView;

// One control of the template. Its address is the user data of the GTK signals, so it must not
// move while the widget lives; view leads the static handlers back to their dialog. A control
// hidden in the template has a null widget.
struct Control {
  int32_t id = 0;
  ControlKind kind{};
  uint32_t flags = 0;
  std::string text;  // code page 1252, as the procedure sees it
  GtkWidget* widget = nullptr;
  GtkWidget* label = nullptr;  // the text part of a static
  std::vector<std::pair<std::string, intptr_t>> items;  // combo boxes
  GtkDialogView* view = nullptr;
};

// One dialog, from its widgets to its result. The procedure acts on controls through the
// overridden methods, and user actions reach the procedure through the static signal handlers and
// Deliver. The procedure is held by reference and must outlive the view.
class GtkDialogView : public os::DialogView {
 public:
  GtkDialogView(const resources::DialogTemplate& dialog, os::DialogProcedure& procedure, GtkWidget* parent)
      : procedure_(procedure) {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_style_context_add_class(gtk_widget_get_style_context(window_), "marevia-dialog");
    // The caption passes through code page 1252 and back; one that cannot be converted gives an
    // empty title.
    gtk_window_set_title(GTK_WINDOW(window_), resources::Cp1252ToUtf8(Ansi(dialog.caption)).c_str());
    gtk_window_set_resizable(GTK_WINDOW(window_), FALSE);
    gtk_window_set_type_hint(GTK_WINDOW(window_), GDK_WINDOW_TYPE_HINT_DIALOG);
    gtk_window_set_modal(GTK_WINDOW(window_), TRUE);
    if (parent) gtk_window_set_transient_for(GTK_WINDOW(window_), GTK_WINDOW(parent));
    gtk_window_set_position(GTK_WINDOW(window_), dialog.centred || !parent ? GTK_WIN_POS_CENTER
                                                                           : GTK_WIN_POS_CENTER_ON_PARENT);
    // X() and Y() scale by these base units, so they are measured before the first size is
    // computed.
    MeasureFont(window_, &baseX_, &baseY_);
    // A GtkLayout, not a GtkFixed: its size is the dialog's, whatever a wrapping
    // label would ask for without knowing its width.
    layout_ = gtk_layout_new(nullptr, nullptr);
    gtk_widget_set_size_request(layout_, X(dialog.cx), Y(dialog.cy));
    gtk_container_add(GTK_CONTAINER(window_), layout_);
    // Carried from one AddControl call to the next, so that consecutive radio buttons join the
    // same group.
    GSList* radioGroup = nullptr;
    for (size_t i = 0; i < dialog.controlCount; ++i) AddControl(dialog.controls[i], &radioGroup);
    g_signal_connect(window_, "delete-event", G_CALLBACK(OnDelete), this);
    g_signal_connect(window_, "key-press-event", G_CALLBACK(OnKey), this);
    LiveDialogs().insert(window_);
  }
  ~GtkDialogView() override {
    // Leaves the registry before the window dies, so a stale handle is no longer accepted as a
    // parent.
    LiveDialogs().erase(window_);
    gtk_widget_destroy(window_);
  }

  // Shows the dialog and blocks until EndDialog, then returns its result. INITDIALOG is sent
  // before the window is shown, with updating_ set, so filling in the controls sends nothing back
  // to the procedure.
  intptr_t Run() {
    updating_ = true;
    procedure_.HandleDialogMessage(*this, os::DM::INITDIALOG, 0, 0);
    updating_ = false;
    // The procedure may end the dialog while it initialises; then the window is never shown and no
    // loop starts.
    if (ended_) return result_;
    gtk_widget_show(layout_);
    gtk_widget_show(window_);
    // Each view has its own loop, so a dialog opened from inside another one quits its own loop
    // and leaves the outer one running.
    loop_ = g_main_loop_new(nullptr, FALSE);
    g_main_loop_run(loop_);
    g_main_loop_unref(loop_);
    loop_ = nullptr;
    gtk_widget_hide(window_);
    return result_;
  }

  gfx::WindowHandle Handle() override { return reinterpret_cast<gfx::WindowHandle>(window_); }

  // Pairs each control's rectangle in pixels with the minimum size GTK asks for. Pass the template
  // the view was built from, because controls without an id are matched by order alone.
  std::vector<ControlFit> Fits(const resources::DialogTemplate& dialog) {
    std::vector<ControlFit> out;
    size_t anonymous = 0;
    for (size_t i = 0; i < dialog.controlCount; ++i) {
      const resources::DialogControl& t = dialog.controls[i];
      // The index advances for hidden controls too, since AddControl stores them in anonymous_
      // before it checks the Hidden flag.
      Control* c = t.id == resources::kNoId ? anonymous_[anonymous++].get() : Find(t.id);
      if (!c || !c->widget) continue;
      GtkRequisition minimum{};
      gtk_widget_get_preferred_size(c->widget, &minimum, nullptr);
      out.push_back({t.id, t.text, X(t.x), Y(t.y), X(t.cx), Y(t.cy), minimum.width, minimum.height,
                     t.kind == ControlKind::DropDownList});
    }
    return out;
  }

  void SetText(int32_t id, const char* text) override {
    Control* c = Find(id);
    if (!c) return;
    // The stored text is updated even without a widget, so GetText returns it for hidden controls
    // as well.
    c->text = text;
    const std::string utf8 = resources::Cp1252ToUtf8(text);
    if (c->label) gtk_label_set_text(GTK_LABEL(c->label), utf8.c_str());
    else if (c->widget && GTK_IS_BUTTON(c->widget)) gtk_button_set_label(GTK_BUTTON(c->widget), Mnemonic(utf8).c_str());
  }
  std::string GetText(int32_t id) override {
    Control* c = Find(id);
    return c ? c->text : "";
  }
  void SetCheck(int32_t id, bool checked) override {
    Control* c = Find(id);
    if (!c || !c->widget || !GTK_IS_TOGGLE_BUTTON(c->widget)) return;
    Quiet quiet(this);
    // A GTK radio group keeps one button on: unchecking one alone does
    // nothing, checking its partner does it, as the procedures always do.
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(c->widget), checked);
  }
  bool IsChecked(int32_t id) override {
    Control* c = Find(id);
    return c && c->widget && GTK_IS_TOGGLE_BUTTON(c->widget) &&
           gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(c->widget));
  }
  void Enable(int32_t id, bool enabled) override {
    if (Control* c = Find(id); c && c->widget) gtk_widget_set_sensitive(c->widget, enabled);
  }
  void Show(int32_t id, bool shown) override {
    if (Control* c = Find(id); c && c->widget) gtk_widget_set_visible(c->widget, shown);
  }
  // Narrowing the range can move the value and make GTK emit value-changed; Quiet keeps that from
  // the procedure.
  void TrackbarSetRange(int32_t id, int32_t minimum, int32_t maximum, bool) override {
    if (GtkRange* r = Range(id)) {
      Quiet quiet(this);
      gtk_range_set_range(r, minimum, maximum);
    }
  }
  // Marks are placed over the range in force at this call, so set the range first. A frequency of
  // zero or less is refused because the loop in MarkTicks would never advance.
  void TrackbarSetTicFreq(int32_t id, int32_t frequency) override {
    Control* c = Find(id);
    GtkRange* r = Range(id);
    if (!r || frequency <= 0 || !(c->flags & resources::ControlFlag::AutoTicksBoth)) return;
    ticFrequency_[id] = frequency;
    MarkTicks(id);
  }
  void TrackbarSetPos(int32_t id, int32_t position, bool) override {
    if (GtkRange* r = Range(id)) {
      Quiet quiet(this);
      gtk_range_set_value(r, position);  // clamped to the range, as a trackbar does
    }
  }
  int32_t TrackbarGetPos(int32_t id) override {
    GtkRange* r = Range(id);
    // GTK keeps the value as a double; rounding avoids losing a unit to truncation. An id that is
    // no trackbar gives 0.
    return r ? static_cast<int32_t>(std::lround(gtk_range_get_value(r))) : 0;
  }
  void ComboReset(int32_t id) override {
    Control* c = Combo(id);
    if (!c) return;
    // Removing the entries can clear the selection and emit changed.
    Quiet quiet(this);
    gtk_combo_box_text_remove_all(GTK_COMBO_BOX_TEXT(c->widget));
    c->items.clear();
  }
  // Returns the index where the entry landed, which in a sorted list need not be the end. Use that
  // index for ComboSetItemData; a later sorted insertion in front of the entry shifts it.
  int32_t ComboAddString(int32_t id, const char* text) override {
    Control* c = Combo(id);
    if (!c) return os::CB::ERR;
    size_t at = c->items.size();
    if (c->flags & resources::ControlFlag::Sorted) {
      at = os::SortedComboPosition(c->items, text);
    }
    // c->items and the GTK list take the entry at the same position, because item data and
    // selection share one index. Its data starts at 0.
    c->items.insert(c->items.begin() + static_cast<std::ptrdiff_t>(at), {text, 0});
    Quiet quiet(this);
    gtk_combo_box_text_insert_text(GTK_COMBO_BOX_TEXT(c->widget), static_cast<int>(at),
                                   resources::Cp1252ToUtf8(text).c_str());
    return static_cast<int32_t>(at);
  }
  void ComboSetItemData(int32_t id, int32_t index, intptr_t data) override {
    Control* c = Combo(id);
    if (c && index >= 0 && index < static_cast<int32_t>(c->items.size())) c->items[index].second = data;
  }
  intptr_t ComboGetItemData(int32_t id, int32_t index) override {
    Control* c = Combo(id);
    if (!c || index < 0 || index >= static_cast<int32_t>(c->items.size())) return os::CB::ERR;
    return c->items[index].second;
  }
  void ComboSetCurSel(int32_t id, int32_t index) override {
    Control* c = Combo(id);
    if (!c) return;
    Quiet quiet(this);
    // GTK takes -1 as no selection, so an index outside the list clears the box.
    gtk_combo_box_set_active(GTK_COMBO_BOX(c->widget),
                             index >= 0 && index < static_cast<int32_t>(c->items.size()) ? index : -1);
  }
  int32_t ComboGetCurSel(int32_t id) override {
    Control* c = Combo(id);
    return c ? gtk_combo_box_get_active(GTK_COMBO_BOX(c->widget)) : os::CB::ERR;
  }
  // The page is an empty box: the notebook serves as a strip of tabs, while the dialog's controls
  // sit beside it on the layout.
  void TabInsertItem(int32_t id, int32_t index, const char* text) override {
    Control* c = Find(id);
    if (!c || !c->widget || !GTK_IS_NOTEBOOK(c->widget)) return;
    // Inserting the first page makes it current and emits switch-page, which must not look like a
    // choice by the user.
    Quiet quiet(this);
    GtkWidget* page = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_widget_show(page);
    gtk_notebook_insert_page(GTK_NOTEBOOK(c->widget), page,
                             gtk_label_new(resources::Cp1252ToUtf8(text).c_str()), index);
  }
  int32_t TabGetCurSel(int32_t id) override {
    Control* c = Find(id);
    if (!c || !c->widget || !GTK_IS_NOTEBOOK(c->widget)) return -1;
    return gtk_notebook_get_current_page(GTK_NOTEBOOK(c->widget));
  }
  void ShowMessageBox(const char* text, const char* caption, uint32_t flags) override {
    const GtkMessageType kind = (flags & 0x70) == os::MB::ICONWARNING ? GTK_MESSAGE_WARNING : GTK_MESSAGE_INFO;
    // The text goes through "%s" because GTK expects a printf format here; a '%' in the message
    // would otherwise be read as a conversion.
    GtkWidget* box = gtk_message_dialog_new(GTK_WINDOW(window_), GTK_DIALOG_MODAL, kind,
                                            GTK_BUTTONS_OK, "%s", resources::Cp1252ToUtf8(text).c_str());
    gtk_window_set_title(GTK_WINDOW(box), resources::Cp1252ToUtf8(caption).c_str());
    // Runs a nested main loop, so the call returns once the user has answered.
    gtk_dialog_run(GTK_DIALOG(box));
    gtk_widget_destroy(box);
  }
  // Records the result and asks the loop to stop, but destroys nothing: the handler that led here
  // can still use its control and view. During INITDIALOG there is no loop yet, and Run checks
  // ended_ instead.
  void EndDialog(intptr_t result) override {
    ended_ = true;
    result_ = result;
    if (loop_) g_main_loop_quit(loop_);
  }

 private:
  // Procedure calls on controls send no notifications back.
  struct Quiet {
    // The old value is saved and put back, so scopes can nest: a setter called during INITDIALOG
    // finds updating_ true and leaves it true.
    explicit Quiet(GtkDialogView* v) : view(v), was(v->updating_) { v->updating_ = true; }
    ~Quiet() { view->updating_ = was; }
    GtkDialogView* view;
    bool was;
  };

  // Gives an empty string when the text cannot be converted to code page 1252.
  static std::string Ansi(const char* utf8) {
    std::string out;
    return resources::Utf8ToCp1252(utf8, &out) ? out : std::string();
  }
  // Horizontal units are quarters of baseX_, rounded to the nearest pixel: with baseX_ 6, 50 units
  // give (300 + 2) / 4 = 75.
  int X(int du) const { return (du * baseX_ + 2) / 4; }
  // Vertical units are eighths of baseY_: with baseY_ 13, 14 units give (182 + 4) / 8 = 23.
  int Y(int du) const { return (du * baseY_ + 4) / 8; }

  // Null for an unknown id. The public methods test for it, so calls on a missing control do
  // nothing or return a default.
  Control* Find(int32_t id) {
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second.get();
  }
  GtkRange* Range(int32_t id) {
    Control* c = Find(id);
    return c && c->widget && GTK_IS_RANGE(c->widget) ? GTK_RANGE(c->widget) : nullptr;
  }
  // Returns the control rather than the widget, since callers need its items too. The result has a
  // live combo widget or is null.
  Control* Combo(int32_t id) {
    Control* c = Find(id);
    return c && c->widget && GTK_IS_COMBO_BOX_TEXT(c->widget) ? c : nullptr;
  }
  void MarkTicks(int32_t id) {
    GtkRange* r = Range(id);
    auto it = ticFrequency_.find(id);
    if (!r || it == ticFrequency_.end()) return;
    // Old marks are cleared first, so a new frequency replaces them. A range of 0 to 100 with
    // frequency 20 gives marks at 0, 20 and so on to 100, on both sides of the scale.
    gtk_scale_clear_marks(GTK_SCALE(r));
    GtkAdjustment* a = gtk_range_get_adjustment(r);
    for (double v = gtk_adjustment_get_lower(a); v <= gtk_adjustment_get_upper(a); v += it->second) {
      gtk_scale_add_mark(GTK_SCALE(r), v, GTK_POS_LEFT, nullptr);
      gtk_scale_add_mark(GTK_SCALE(r), v, GTK_POS_RIGHT, nullptr);
    }
  }

  // The gate between widgets and procedure: signals caused by the procedure's own calls stop here,
  // and those from the user pass.
  void Deliver(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (updating_) return;
    procedure_.HandleDialogMessage(*this, message, wParam, lParam);
  }

  // Registers the control first and builds its widget second, so a hidden control can still be
  // found by id. The radio group pointer is read and updated for the next button.
  void AddControl(const resources::DialogControl& t, GSList** radioGroup) {
    auto owned = std::make_unique<Control>();
    Control* c = owned.get();
    c->id = t.id;
    c->kind = t.kind;
    c->flags = t.flags;
    c->text = Ansi(t.text);
    c->view = this;
    // Only ownership moves; c still points to the same Control and stays valid below.
    if (t.id != resources::kNoId) controls_[t.id] = std::move(owned);
    else anonymous_.push_back(std::move(owned));
    if (t.flags & resources::ControlFlag::Hidden) return;

    const std::string utf8 = t.text;
    const int w = X(t.cx), h = Y(t.cy);
    GtkWidget* widget = nullptr;
    switch (t.kind) {
      case ControlKind::DefPushButton:
      case ControlKind::PushButton:
        widget = gtk_button_new_with_mnemonic(Mnemonic(utf8).c_str());
        g_signal_connect(widget, "clicked", G_CALLBACK(OnClicked), c);
        if (t.kind == ControlKind::DefPushButton) {
          // GTK accepts a widget as the window's default only if it can be one, so this precedes
          // gtk_window_set_default.
          gtk_widget_set_can_default(widget, TRUE);
          gtk_window_set_default(GTK_WINDOW(window_), widget);
        }
        break;
      case ControlKind::GroupBox:
        widget = gtk_frame_new(nullptr);
        c->label = gtk_label_new_with_mnemonic(Mnemonic(utf8).c_str());
        gtk_frame_set_label_widget(GTK_FRAME(widget), c->label);
        break;
      case ControlKind::Text:
      case ControlKind::CentredText: {
        c->label = gtk_label_new_with_mnemonic(Mnemonic(utf8).c_str());
        const bool centred = t.kind == ControlKind::CentredText;
        gtk_label_set_xalign(GTK_LABEL(c->label), centred ? 0.5f : 0.0f);
        gtk_label_set_yalign(GTK_LABEL(c->label), 0.0f);
        gtk_label_set_justify(GTK_LABEL(c->label), centred ? GTK_JUSTIFY_CENTER : GTK_JUSTIFY_LEFT);
        gtk_label_set_line_wrap(GTK_LABEL(c->label), TRUE);
        gtk_label_set_line_wrap_mode(GTK_LABEL(c->label), PANGO_WRAP_WORD);
        // Wrap at the rectangle's width: the label may not ask for more.
        gtk_label_set_width_chars(GTK_LABEL(c->label), 1);
        gtk_label_set_max_width_chars(GTK_LABEL(c->label), 1);
        widget = c->label;
        break;
      }
      case ControlKind::CheckBox:
        widget = gtk_check_button_new_with_mnemonic(Mnemonic(utf8).c_str());
        g_signal_connect(widget, "toggled", G_CALLBACK(OnToggled), c);
        break;
      case ControlKind::RadioButton:
        // A null group makes the next radio button start a new one, so its choice is independent
        // of the buttons before it.
        if (t.flags & resources::ControlFlag::GroupStart) *radioGroup = nullptr;
        widget = gtk_radio_button_new_with_mnemonic(*radioGroup, Mnemonic(utf8).c_str());
        *radioGroup = gtk_radio_button_get_group(GTK_RADIO_BUTTON(widget));
        g_signal_connect(widget, "toggled", G_CALLBACK(OnToggled), c);
        break;
      case ControlKind::Trackbar: {
        const bool vertical = t.flags & resources::ControlFlag::Vertical;
        // The range 0 to 100 holds until the procedure calls TrackbarSetRange.
        widget = gtk_scale_new_with_range(vertical ? GTK_ORIENTATION_VERTICAL : GTK_ORIENTATION_HORIZONTAL,
                                          0, 100, 1);
        gtk_scale_set_draw_value(GTK_SCALE(widget), FALSE);
        gtk_range_set_round_digits(GTK_RANGE(widget), 0);
        // Arrow keys move by 1; a page step is 20 on a vertical trackbar and 1 on a horizontal
        // one.
        gtk_range_set_increments(GTK_RANGE(widget), 1, vertical ? 20 : 1);
        g_signal_connect(widget, "value-changed", G_CALLBACK(OnScrolled), c);
        break;
      }
      case ControlKind::DropDownList:
        widget = gtk_combo_box_text_new();
        g_signal_connect(widget, "changed", G_CALLBACK(OnComboChanged), c);
        break;
      case ControlKind::Tab:
        widget = gtk_notebook_new();
        gtk_notebook_set_scrollable(GTK_NOTEBOOK(widget), TRUE);
        // Connected after the default handler, which does the switching, so TabGetCurSel already
        // returns the new page when the procedure asks.
        g_signal_connect_after(widget, "switch-page", G_CALLBACK(OnSwitchPage), c);
        break;
    }
    c->widget = widget;
    // A drop-down list's height is that of its open list; the closed box keeps its own.
    gtk_widget_set_size_request(widget, w, t.kind == ControlKind::DropDownList ? -1 : h);
    gtk_layout_put(GTK_LAYOUT(layout_), widget, X(t.x), Y(t.y));
    gtk_widget_show_all(widget);
  }

  // Like the other handlers, it may lead to EndDialog; c remains valid because the view is
  // destroyed after Run returns.
  static void OnClicked(GtkButton*, Control* c) {
    c->view->Deliver(os::DM::COMMAND, os::MakeCommand(c->id, os::BN::CLICKED), 0);
  }
  static void OnToggled(GtkToggleButton* button, Control* c) {
    // A radio group reports the button that went off too; Win32 reports the clicked one.
    if (GTK_IS_RADIO_BUTTON(button) && !gtk_toggle_button_get_active(button)) return;
    c->view->Deliver(os::DM::COMMAND, os::MakeCommand(c->id, os::BN::CLICKED), 0);
  }
  static void OnScrolled(GtkRange*, Control* c) {
    const bool vertical = c->flags & resources::ControlFlag::Vertical;
    // The message carries the control id but no position, so the procedure reads that with
    // TrackbarGetPos.
    c->view->Deliver(vertical ? os::DM::VSCROLL : os::DM::HSCROLL, os::TB::THUMBTRACK, c->id);
  }
  static void OnComboChanged(GtkComboBox*, Control* c) {
    // GTK sends one signal for a choice; the procedure gets SELCHANGE first and SELENDOK second,
    // both after the new entry is active.
    c->view->Deliver(os::DM::COMMAND, os::MakeCommand(c->id, os::CBN::SELCHANGE), 0);
    c->view->Deliver(os::DM::COMMAND, os::MakeCommand(c->id, os::CBN::SELENDOK), 0);
  }
  static void OnSwitchPage(GtkNotebook*, GtkWidget*, guint, Control* c) {
    c->view->Deliver(os::DM::NOTIFY, static_cast<uintptr_t>(c->id), os::TCN::SELCHANGE);
  }
  // The close box and Escape are Cancel (IDCANCEL), as in a Win32 dialog.
  static gboolean OnDelete(GtkWidget*, GdkEvent*, GtkDialogView* v) {
    v->Deliver(os::DM::COMMAND, os::MakeCommand(2, os::BN::CLICKED), 0);
    // TRUE stops GTK from destroying the window itself. The procedure decides whether to end the
    // dialog, and the destructor destroys the window.
    return TRUE;
  }
  // Returning TRUE consumes the key, and FALSE leaves it to GTK's normal handling, such as moving
  // the focus or activating a button.
  static gboolean OnKey(GtkWidget* window, GdkEventKey* event, GtkDialogView* v) {
    if (event->keyval == GDK_KEY_Escape) {
      v->Deliver(os::DM::COMMAND, os::MakeCommand(2, os::BN::CLICKED), 0);
      return TRUE;
    }
    if (event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter) {
      // Enter on a button presses it; elsewhere it is the default button (IDOK).
      GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window));
      // Check boxes and radio buttons are toggle buttons and are left out, so Enter on one of them
      // confirms the dialog instead of flipping it.
      if (focus && GTK_IS_BUTTON(focus) && !GTK_IS_TOGGLE_BUTTON(focus)) return FALSE;
      // Sends command 1 directly, whichever button the template marks as default.
      v->Deliver(os::DM::COMMAND, os::MakeCommand(1, os::BN::CLICKED), 0);
      return TRUE;
    }
    return FALSE;
  }

  os::DialogProcedure& procedure_;
  GtkWidget* window_ = nullptr;
  GtkWidget* layout_ = nullptr;
  int baseX_ = 6, baseY_ = 13;
  // Held by pointer so that each Control keeps its address, which the signal handlers rely on.
  std::map<int32_t, std::unique_ptr<Control>> controls_;
  std::vector<std::unique_ptr<Control>> anonymous_;
  std::map<int32_t, int32_t> ticFrequency_;
  // Non-null only while Run is inside the main loop.
  GMainLoop* loop_ = nullptr;
  bool updating_ = false;
  bool ended_ = false;
  intptr_t result_ = 0;
};

// GLib has already collected the exit status when it calls this, so just the pid is left to
// release.
void ReapChild(GPid pid, gint, gpointer) { g_spawn_close_pid(pid); }

}  // namespace

// Returns -1 if the template is unknown or GTK has no display, otherwise the value given to
// EndDialog. It blocks for as long as the dialog is open.
intptr_t GtkDialogHost::RunDialog(uint32_t templateId, gfx::WindowHandle parent,
                                  os::DialogProcedure& procedure) {
  const resources::DialogTemplate* dialog = resources::FindDialog(templateId);
  if (!dialog || !StartGtk()) return -1;
  // Only our own dialogs can own one; other handles (an X window id) are ignored.
  GtkWidget* owner = reinterpret_cast<GtkWidget*>(parent);
  // The pointer is only compared with known windows, never dereferenced, so a handle of another
  // kind does no harm here.
  if (!LiveDialogs().count(owner)) owner = nullptr;
  GtkDialogView view(*dialog, procedure, owner);
  return view.Run();
}

// An unknown id and a text outside code page 1252 both give an empty string.
std::string GtkDialogHost::LoadDialogString(uint32_t id) {
  const char* text = resources::FindDialogString(id);
  std::string ansi;
  return text && resources::Utf8ToCp1252(text, &ansi) ? ansi : std::string();
}

bool GtkDialogHost::CreateProcessFromCommandLine(const char*) {
  // A command line would need a shell to split it: there is none here.
  return false;
}

// The URL is passed as a single argument without a shell, so characters such as '&' or ';' in it
// have no special meaning. The opener is looked up on PATH, and a failed start is ignored.
void GtkDialogHost::ShellOpenUrl(const char* url) {
  char* argv[] = {const_cast<char*>(opener_.c_str()), const_cast<char*>(url), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, opener_.c_str(), nullptr, nullptr, argv, environ) != 0) return;
  // Reaped by the main loop of the dialogs, so no zombie is left behind.
  g_child_watch_add(pid, ReapChild, nullptr);
}

// Builds the dialog without showing it and without INITDIALOG, so the sizes are those of the
// template's own texts. The result is empty if the template or the display is missing.
std::vector<ControlFit> MeasureDialogLayout(uint32_t templateId) {
  const resources::DialogTemplate* dialog = resources::FindDialog(templateId);
  if (!dialog || !StartGtk()) return {};
  // The view needs a procedure to refer to; this one ignores each message.
  struct Nothing : os::DialogProcedure {
    intptr_t HandleDialogMessage(os::DialogView&, uint32_t, uintptr_t, intptr_t) override { return 0; }
  } nothing;
  GtkDialogView view(*dialog, nothing, nullptr);
  return view.Fits(*dialog);
}

// Gives the units a dialog would use, measured on a window that is never shown. On failure both
// are 0.
bool DialogBaseUnits(int* baseX, int* baseY) {
  *baseX = *baseY = 0;
  if (!StartGtk()) return false;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  // The same style class as a real dialog, so the measurement is made under the same style rules.
  gtk_style_context_add_class(gtk_widget_get_style_context(window), "marevia-dialog");
  MeasureFont(window, baseX, baseY);
  gtk_widget_destroy(window);
  return true;
}

}  // namespace linuxos
