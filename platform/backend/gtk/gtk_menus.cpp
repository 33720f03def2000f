// Popup menus and window menu bars of the GTK backend, built from the platform's MenuSpec.
//
// Every item of one shown menu shares a MenuContext: the window it belongs to and the platform's
// activation callback. An item's activation reports its id; a predefined item does its own work on
// the window instead: edit commands go to the window's web view, window actions to the window,
// "About" opens an about box, "Quit" closes every window (the application ends with its last one).
// Predefined items that belong to another desktop's application menu (Hide, Hide Others, Show All,
// Services, Bring All to Front) are left out: this desktop has nothing for them to do.
//
// Accelerators: a menu bar's items answer their keys through an accelerator group of the window;
// predefined edit items only show theirs, since the web view handles those keys itself.
#include <cctype>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/app/menu_model.hpp"
#include "platform/backend/gtk/gtk_backend.hpp"

namespace vex::app {

namespace {

// Shared through a shared_ptr by every item of one shown menu, so it lives as long as any item's
// ItemAction or any activation that has copied the pointer, even after the window it names has
// gone.
struct MenuContext {
  GtkBackend* backend = nullptr;
  std::string window_label;
  std::function<void(std::string item_id)> on_activate;
};

// What an item does when chosen; owned by the item (its "vexkit-action" data).
struct ItemAction {
  // Predefined items use `predefined` and, for About, `about`; every other item leaves both empty
  // and reports `id` through the context's callback.
  std::shared_ptr<MenuContext> context;
  std::string id;
  std::optional<PredefinedMenuItem> predefined;
  std::optional<AboutMetadata> about;
};

// Key of the ItemAction stored on each item widget; GTK deletes the action with the widget through
// delete_action.
constexpr const char* action_key = "vexkit-action";
// Key on a menu bar under which its accelerator group is kept; the bar's data holds the group's
// first reference, released when the bar is destroyed.
constexpr const char* accel_group_key = "vexkit-accel-group";

// "&File" -> "_File", "A && B" -> "A & B", "snake_case" -> "snake__case".
std::string mnemonic_text(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      if (i + 1 < text.size() && text[i + 1] == '&') {
        out += '&';
        ++i;
      } else {
        out += '_';
      }
    } else if (text[i] == '_') {
      out += "__";
    } else {
      out += text[i];
    }
  }
  return out;
}

struct GdkAccelerator {
  guint key = 0;
  GdkModifierType modifiers = static_cast<GdkModifierType>(0);
};

// Maps a platform key name to a GDK keyval, 0 when the name is unknown, and labelled_item then
// binds and shows no key. Letters become their lowercase keyval ("C" -> the keyval of 'c'), as GTK
// accelerators expect, with Shift carried in the modifiers.
guint keyval_of(const std::string& key) {
  if (key.size() == 1 && std::isalpha(static_cast<unsigned char>(key[0]))) {
    return gdk_unicode_to_keyval(
        static_cast<guint32>(std::tolower(static_cast<unsigned char>(key[0]))));
  }
  // Digit keyvals are consecutive: "7" gives GDK_KEY_0 + 7.
  if (key.size() == 1 && std::isdigit(static_cast<unsigned char>(key[0])))
    return GDK_KEY_0 + static_cast<guint>(key[0] - '0');
  // Function keys are consecutive as well: "F11" gives GDK_KEY_F1 + 10.
  if (key.size() >= 2 && key[0] == 'F')
    return GDK_KEY_F1 + static_cast<guint>(std::stoi(key.substr(1)) - 1);
  static const std::pair<const char*, guint> named[] = {
      {"Enter", GDK_KEY_Return},
      {"Space", GDK_KEY_space},
      {"Tab", GDK_KEY_Tab},
      {"Backspace", GDK_KEY_BackSpace},
      {"Delete", GDK_KEY_Delete},
      {"Escape", GDK_KEY_Escape},
      {"Insert", GDK_KEY_Insert},
      {"Home", GDK_KEY_Home},
      {"End", GDK_KEY_End},
      {"PageUp", GDK_KEY_Page_Up},
      {"PageDown", GDK_KEY_Page_Down},
      {"Up", GDK_KEY_Up},
      {"Down", GDK_KEY_Down},
      {"Left", GDK_KEY_Left},
      {"Right", GDK_KEY_Right},
      {"Plus", GDK_KEY_plus},
      {"Minus", GDK_KEY_minus},
      {"Equal", GDK_KEY_equal},
      {"Comma", GDK_KEY_comma},
      {"Period", GDK_KEY_period},
      {"Slash", GDK_KEY_slash},
      {"Backslash", GDK_KEY_backslash},
      {"Semicolon", GDK_KEY_semicolon},
      {"Quote", GDK_KEY_apostrophe},
      {"Backquote", GDK_KEY_grave},
      {"BracketLeft", GDK_KEY_bracketleft},
      {"BracketRight", GDK_KEY_bracketright},
  };
  for (const auto& [name, value] : named) {
    if (key == name) return value;
  }
  return 0;
}

// Alt is GDK's MOD1 modifier; the four flags combine freely, so Ctrl+Shift+Z sets both CONTROL and
// SHIFT.
GdkAccelerator gdk_accelerator(const Accelerator& accelerator) {
  int modifiers = 0;
  if (accelerator.control) modifiers |= GDK_CONTROL_MASK;
  if (accelerator.shift) modifiers |= GDK_SHIFT_MASK;
  if (accelerator.alt) modifiers |= GDK_MOD1_MASK;
  if (accelerator.super) modifiers |= GDK_SUPER_MASK;
  return GdkAccelerator{keyval_of(accelerator.key), static_cast<GdkModifierType>(modifiers)};
}

// The keys a predefined item shows.
std::optional<Accelerator> predefined_accelerator(PredefinedMenuItem item) {
  // Builds a Ctrl accelerator; redo passes shift to get Ctrl+Shift+Z. These keys are only
  // displayed, since make_item gives predefined items no accelerator group.
  auto control = [](const char* key, bool shift = false) {
    return Accelerator{.control = true, .shift = shift, .alt = false, .super = false, .key = key};
  };
  switch (item) {
    case PredefinedMenuItem::copy:
      return control("C");
    case PredefinedMenuItem::cut:
      return control("X");
    case PredefinedMenuItem::paste:
      return control("V");
    case PredefinedMenuItem::select_all:
      return control("A");
    case PredefinedMenuItem::undo:
      return control("Z");
    case PredefinedMenuItem::redo:
      return control("Z", true);
    case PredefinedMenuItem::close_window:
      return control("W");
    case PredefinedMenuItem::quit:
      return control("Q");
    case PredefinedMenuItem::fullscreen:
      return Accelerator{.key = "F11"};
    default:
      return std::nullopt;
  }
}

// make_item returns null for these, and append_items then adds nothing for them.
bool belongs_to_another_desktop(PredefinedMenuItem item) {
  switch (item) {
    case PredefinedMenuItem::hide:
    case PredefinedMenuItem::hide_others:
    case PredefinedMenuItem::show_all:
    case PredefinedMenuItem::services:
    case PredefinedMenuItem::bring_all_to_front:
      return true;
    default:
      return false;
  }
}

// Accepts only 8-bit RGBA pixels with no row padding, so the data must be width x height x 4 bytes
// (a 32 x 32 icon needs 4096); anything else gives no icon. The returned pixbuf belongs to the
// caller.
GdkPixbuf* icon_pixbuf(const IconImage& icon) {
  const auto bytes = icon.bytes();
  if (icon.width == 0 || icon.height == 0 ||
      bytes.size() != std::size_t{icon.width} * icon.height * 4)
    return nullptr;
  // The pixbuf is built over a GBytes copy that it references, so the icon's own storage may go
  // once this returns.
  GBytes* copy = g_bytes_new(bytes.data(), bytes.size());
  GdkPixbuf* full =
      gdk_pixbuf_new_from_bytes(copy, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                static_cast<int>(icon.height), static_cast<int>(icon.width) * 4);
  g_bytes_unref(copy);
  // Menus show 16 x 16 icons.
  GdkPixbuf* scaled = gdk_pixbuf_scale_simple(full, 16, 16, GDK_INTERP_BILINEAR);
  g_object_unref(full);
  return scaled;
}

// Each optional field that is absent leaves GTK's default in the dialog. The dialog is modal over
// `parent` and destroys itself on any response, the close button included.
void show_about(GtkWindow* parent, const AboutMetadata& about) {
  GtkAboutDialog* dialog = GTK_ABOUT_DIALOG(gtk_about_dialog_new());
  if (about.name) gtk_about_dialog_set_program_name(dialog, about.name->c_str());
  if (about.version) gtk_about_dialog_set_version(dialog, about.version->c_str());
  if (about.comments) gtk_about_dialog_set_comments(dialog, about.comments->c_str());
  if (about.copyright) gtk_about_dialog_set_copyright(dialog, about.copyright->c_str());
  if (about.license) gtk_about_dialog_set_license(dialog, about.license->c_str());
  if (about.website) gtk_about_dialog_set_website(dialog, about.website->c_str());
  if (about.website_label) gtk_about_dialog_set_website_label(dialog, about.website_label->c_str());
  if (!about.authors.empty()) {
    // GTK wants a NULL-terminated array of strings, hence the trailing nullptr; the pointers only
    // need to live for the call.
    std::vector<const gchar*> authors;
    for (const auto& author : about.authors) authors.push_back(author.c_str());
    authors.push_back(nullptr);
    gtk_about_dialog_set_authors(dialog, authors.data());
  }
  if (parent != nullptr) gtk_window_set_transient_for(GTK_WINDOW(dialog), parent);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
  gtk_widget_show(GTK_WIDGET(dialog));
}

// The window is looked up again by label on every activation, so an item whose window has closed
// does nothing. Edit commands go to the web view, the rest act on the GTK window.
void run_predefined(const MenuContext& context, PredefinedMenuItem item,
                    const std::optional<AboutMetadata>& about) {
  GtkWindowRecord* record = context.backend->find_window(context.window_label);
  if (record == nullptr || record->window == nullptr) return;
  GtkWindow* window = record->window;
  auto edit = [&](const char* command) {
    if (record->webview != nullptr)
      webkit_web_view_execute_editing_command(record->webview, command);
  };
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  // The live GDK state is preferred; before the window is realized the state last recorded from
  // window-state-event is used. Maximize and fullscreen toggle from it.
  const GdkWindowState state = gdk != nullptr ? gdk_window_get_state(gdk) : record->state;
  switch (item) {
    case PredefinedMenuItem::copy:
      edit(WEBKIT_EDITING_COMMAND_COPY);
      break;
    case PredefinedMenuItem::cut:
      edit(WEBKIT_EDITING_COMMAND_CUT);
      break;
    case PredefinedMenuItem::paste:
      edit(WEBKIT_EDITING_COMMAND_PASTE);
      break;
    case PredefinedMenuItem::select_all:
      edit(WEBKIT_EDITING_COMMAND_SELECT_ALL);
      break;
    case PredefinedMenuItem::undo:
      edit(WEBKIT_EDITING_COMMAND_UNDO);
      break;
    case PredefinedMenuItem::redo:
      edit(WEBKIT_EDITING_COMMAND_REDO);
      break;
    case PredefinedMenuItem::minimize:
      gtk_window_iconify(window);
      break;
    case PredefinedMenuItem::maximize:
      if ((state & GDK_WINDOW_STATE_MAXIMIZED) != 0) {
        gtk_window_unmaximize(window);
      } else {
        gtk_window_maximize(window);
      }
      break;
    case PredefinedMenuItem::fullscreen:
      if ((state & GDK_WINDOW_STATE_FULLSCREEN) != 0) {
        gtk_window_unfullscreen(window);
      } else {
        gtk_window_fullscreen(window);
      }
      break;
    case PredefinedMenuItem::close_window:
      gtk_window_close(window);
      break;
    case PredefinedMenuItem::quit: {
      // The windows are collected first because closing one can run its destroy handler, which
      // removes its record from the list being walked.
      std::vector<GtkWindow*> all;
      for (const auto& each : context.backend->windows()) {
        if (each->window != nullptr) all.push_back(each->window);
      }
      for (GtkWindow* each : all) gtk_window_close(each);
      break;
    }
    case PredefinedMenuItem::about:
      // Without metadata an empty AboutMetadata is shown, so the dialog keeps GTK's defaults.
      show_about(window, about.value_or(AboutMetadata{}));
      break;
    default:
      break;
  }
}

// "activate" of an item: its own action or the platform's callback.
void item_activate_cb(GtkMenuItem* item, gpointer /*data*/) {
  // Items without an ItemAction (separators and submenu headers) have nothing to do.
  const auto* action =
      static_cast<const ItemAction*>(g_object_get_data(G_OBJECT(item), action_key));
  if (action == nullptr) return;
  // The callback may replace the menu this item is in: keep what it needs.
  std::shared_ptr<MenuContext> context = action->context;
  if (action->predefined) {
    run_predefined(*context, *action->predefined, action->about);
    return;
  }
  // The id is copied out of the action before the callback runs, since the action is freed with
  // its item if the callback replaces the menu.
  std::string id = action->id;
  if (context->on_activate) context->on_activate(std::move(id));
}

void delete_action(gpointer data) { delete static_cast<ItemAction*>(data); }

// Items get an action only through this function, so the activate handler never sees an action
// without its widget.
void attach_action(GtkWidget* item, ItemAction action) {
  g_object_set_data_full(G_OBJECT(item), action_key, new ItemAction(std::move(action)),
                         delete_action);
  g_signal_connect(item, "activate", G_CALLBACK(item_activate_cb), nullptr);
}

// An item with a text (with its mnemonic), an optional icon and an optional accelerator shown on
// its right; `group` (menu bars only) makes the accelerator answer its key.
GtkWidget* labelled_item(GtkWidget* item, const std::string& text, const GdkPixbuf* icon,
                         const std::optional<Accelerator>& accelerator, GtkAccelGroup* group) {
  // An accel label shows the item's keys on its right; tying it to the item makes it display
  // accelerators added to the item through a group.
  GtkWidget* label = gtk_accel_label_new("");
  gtk_label_set_text_with_mnemonic(GTK_LABEL(label), mnemonic_text(text).c_str());
  gtk_label_set_xalign(GTK_LABEL(label), 0.0F);
  gtk_accel_label_set_accel_widget(GTK_ACCEL_LABEL(label), item);
  if (icon != nullptr) {
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-const-cast): GTK takes no const image
    gtk_box_pack_start(GTK_BOX(box), gtk_image_new_from_pixbuf(const_cast<GdkPixbuf*>(icon)), FALSE,
                       FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), label, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(item), box);
  } else {
    gtk_container_add(GTK_CONTAINER(item), label);
  }
  if (accelerator) {
    const GdkAccelerator keys = gdk_accelerator(*accelerator);
    if (keys.key != 0) {
      // With a group the key activates the item and is shown; without one (popups and predefined
      // items) the label only displays the keys.
      if (group != nullptr) {
        gtk_widget_add_accelerator(item, "activate", group, keys.key, keys.modifiers,
                                   GTK_ACCEL_VISIBLE);
      } else {
        gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), keys.key, keys.modifiers);
      }
    }
  }
  return item;
}

void append_items(GtkMenuShell* shell, const std::vector<MenuItemSpec>& items,
                  const std::shared_ptr<MenuContext>& context, GtkAccelGroup* group);

// The widget for one item, or null for an item this desktop does not show.
GtkWidget* make_item(const MenuItemSpec& spec, const std::shared_ptr<MenuContext>& context,
                     GtkAccelGroup* group) {
  GtkWidget* item = nullptr;
  switch (spec.kind) {
    case MenuItemSpec::Kind::predefined: {
      // A separator gets no action and skips the sensitivity step below.
      if (spec.predefined == PredefinedMenuItem::separator) return gtk_separator_menu_item_new();
      if (belongs_to_another_desktop(spec.predefined)) return nullptr;
      item = labelled_item(gtk_menu_item_new(), spec.text, nullptr,
                           predefined_accelerator(spec.predefined), nullptr);
      attach_action(item, ItemAction{context, spec.id, spec.predefined, spec.about});
      break;
    }
    case MenuItemSpec::Kind::submenu: {
      // The label's image keeps its own reference to the pixbuf, so the local one is released
      // straight away.
      GdkPixbuf* icon = spec.icon ? icon_pixbuf(*spec.icon) : nullptr;
      item = labelled_item(gtk_menu_item_new(), spec.text, icon, std::nullopt, nullptr);
      if (icon != nullptr) g_object_unref(icon);
      GtkWidget* submenu = gtk_menu_new();
      // The submenu shares the bar's group so that the keys of nested items also work while the
      // submenu is closed.
      if (group != nullptr) gtk_menu_set_accel_group(GTK_MENU(submenu), group);
      append_items(GTK_MENU_SHELL(submenu), spec.items, context, group);
      gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), submenu);
      break;
    }
    case MenuItemSpec::Kind::check: {
      item = gtk_check_menu_item_new();
      // Set before the action is attached: setting the state emits "activate".
      gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), spec.checked ? TRUE : FALSE);
      // labelled_item fills in the existing check item; its return value is that same item.
      labelled_item(item, spec.text, nullptr, spec.accelerator, group);
      attach_action(item, ItemAction{context, spec.id, std::nullopt, std::nullopt});
      break;
    }
    case MenuItemSpec::Kind::icon: {
      GdkPixbuf* icon = spec.icon ? icon_pixbuf(*spec.icon) : nullptr;
      item = labelled_item(gtk_menu_item_new(), spec.text, icon, spec.accelerator, group);
      if (icon != nullptr) g_object_unref(icon);
      attach_action(item, ItemAction{context, spec.id, std::nullopt, std::nullopt});
      break;
    }
    case MenuItemSpec::Kind::normal: {
      item = labelled_item(gtk_menu_item_new(), spec.text, nullptr, spec.accelerator, group);
      attach_action(item, ItemAction{context, spec.id, std::nullopt, std::nullopt});
      break;
    }
  }
  // A disabled item is shown but cannot be activated, and its accelerator does not fire either.
  gtk_widget_set_sensitive(item, spec.enabled ? TRUE : FALSE);
  return item;
}

void append_items(GtkMenuShell* shell, const std::vector<MenuItemSpec>& items,
                  const std::shared_ptr<MenuContext>& context, GtkAccelGroup* group) {
  for (const auto& spec : items) {
    if (GtkWidget* item = make_item(spec, context, group)) gtk_menu_shell_append(shell, item);
  }
}

gboolean destroy_menu_idle_cb(gpointer data) {
  gtk_widget_destroy(GTK_WIDGET(data));
  return G_SOURCE_REMOVE;
}

// "deactivate" of a popup: the menu goes once the chosen item (if any) has been activated, which
// GTK does after this signal.
void popup_deactivate_cb(GtkMenuShell* menu, gpointer /*data*/) {
  // Scheduling the destruction on idle lets GTK activate the chosen item first, while the item and
  // its action still exist.
  g_idle_add(destroy_menu_idle_cb, menu);
}

// Removes a window's menu bar and the accelerator group its items answer through.
void remove_menu_bar(GtkWindowRecord& record) {
  if (record.menu_bar == nullptr) return;
  // The group is read before the bar is destroyed, because destroying the bar drops the data
  // reference that keeps the group alive.
  auto* group =
      static_cast<GtkAccelGroup*>(g_object_get_data(G_OBJECT(record.menu_bar), accel_group_key));
  if (group != nullptr && record.window != nullptr)
    gtk_window_remove_accel_group(record.window, group);
  gtk_widget_destroy(record.menu_bar);
  record.menu_bar = nullptr;
  // The callback is cleared together with the bar; items still being activated hold their own
  // MenuContext copy of it.
  record.menu_activate = nullptr;
}

}  // namespace

// Builds a throwaway menu, shows it at a point of the window, and lets it destroy itself once it
// closes; items answer through a context of their own.
web::Result<void> GtkBackend::popup_menu(std::string_view window_label, const MenuSpec& menu,
                                         std::optional<PhysicalPosition> at,
                                         std::function<void(std::string item_id)> on_activate) {
  GtkWindowRecord* record = find_window(window_label);
  if (record == nullptr || record->window == nullptr) {
    return web::make_error("window `" + std::string(window_label) + "` not found");
  }
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(record->window));
  // A popup needs a realized, visible GDK window to be placed against.
  if (gdk == nullptr || gtk_widget_get_visible(GTK_WIDGET(record->window)) == FALSE) {
    return web::make_error("window `" + std::string(window_label) + "` is not shown");
  }
  auto context = std::make_shared<MenuContext>(
      MenuContext{this, std::string(window_label), std::move(on_activate)});
  GtkWidget* popup = gtk_menu_new();
  append_items(GTK_MENU_SHELL(popup), menu.items, context, nullptr);
  // Attaching ties the menu to the window, so it is placed on that window's screen.
  gtk_menu_attach_to_widget(GTK_MENU(popup), GTK_WIDGET(record->window), nullptr);
  g_signal_connect(popup, "deactivate", G_CALLBACK(popup_deactivate_cb), nullptr);
  gtk_widget_show_all(popup);

  // The place inside the client area, in logical pixels; without one, where the pointer is.
  GdkRectangle place{0, 0, 1, 1};
  // Platform positions are physical pixels while GTK places in logical ones: (300, 200) at scale 2
  // becomes (150, 100). A reported scale below 1 is treated as 1.
  const int scale = std::max(gtk_widget_get_scale_factor(GTK_WIDGET(record->window)), 1);
  if (at) {
    place.x = at->x / scale;
    place.y = at->y / scale;
  } else {
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(gdk));
    GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
    if (pointer != nullptr)
      gdk_window_get_device_position(gdk, pointer, &place.x, &place.y, nullptr);
  }
  // The 1 x 1 rectangle is the anchor point; the menu's top-left corner opens at it, and GTK may
  // flip the menu to keep it on screen.
  gtk_menu_popup_at_rect(GTK_MENU(popup), gdk, &place, GDK_GRAVITY_NORTH_WEST,
                         GDK_GRAVITY_NORTH_WEST, nullptr);
  return {};
}

// Replaces the window's menu bar; a null `menu` only removes the current one. The accelerator
// group's keys work across the whole window.
web::Result<void> GtkBackend::set_window_menu(
    std::string_view window_label, const MenuSpec* menu,
    std::function<void(std::string item_id)> on_activate) {
  GtkWindowRecord* record = find_window(window_label);
  if (record == nullptr || record->window == nullptr) {
    return web::make_error("window `" + std::string(window_label) + "` not found");
  }
  remove_menu_bar(*record);
  if (menu == nullptr) return {};

  // The callback is copied into the context because the original is moved into the record at the
  // end.
  auto context =
      std::make_shared<MenuContext>(MenuContext{this, std::string(window_label), on_activate});
  GtkAccelGroup* group = gtk_accel_group_new();
  // The window takes its own reference to the group; remove_menu_bar removes it from the window
  // before the bar releases its reference.
  gtk_window_add_accel_group(record->window, group);
  GtkWidget* bar = gtk_menu_bar_new();
  g_object_set_data_full(G_OBJECT(bar), accel_group_key, group, g_object_unref);
  append_items(GTK_MENU_SHELL(bar), menu->items, context, group);
  gtk_box_pack_start(record->layout, bar, FALSE, FALSE, 0);
  // The bar is moved above the web view so the layout reads menu bar first, then the expanding
  // view.
  gtk_box_reorder_child(record->layout, bar, 0);
  gtk_widget_show_all(bar);
  record->menu_bar = bar;
  record->menu_activate = std::move(on_activate);
  return {};
}

}  // namespace vex::app
