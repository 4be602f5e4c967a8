// The body of the function the shell calls for each reply and event (see bridge.js); its
// parameters kind, name and text are the call's arguments, never part of this text.
window.__KESTRUNE__.__deliver(kind, name, text);
