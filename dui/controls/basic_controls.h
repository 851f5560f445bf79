// The basic controls' entry point: RegisterBasicControls fills this
// library's rows of the framework's built-in control table ("div", "button",
// "imgbtn", "tagbtn", "txtbkbtn", "textbtn", "scrollv", "scrollh", "text", "edit", "tabctrl").
// The program and the tests call it once, before the runtime is made (the
// runtime copies the table when it starts). The function button ("funcbtn")
// is the application's to register, with CFunctionButton::CheckAndNew.
#pragma once

void RegisterBasicControls();
