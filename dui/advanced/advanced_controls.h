// The advanced controls' entry point: RegisterAdvancedControls fills this
// library's rows of the framework's built-in control table ("area",
// "imgstr", "rect", "animateimg", "selectbox", "img", "progress", "slider",
// "circle", "line", "menuitem", "chkbtn", "radiobtn", "hidebtn",
// "linkbtn", "combobox", "layout", "richedit", "listctrl", "treectrl",
// "gridctrl") and installs the popup services (popup_services.h) and the
// release of the rich edit's text services library at shutdown. The program and the tests call it once,
// before the runtime is made (the runtime copies the table when it starts).
#pragma once

void RegisterAdvancedControls();
