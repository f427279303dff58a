// Load and unload of the core library. Every persistable class registers
// with the factory through a registration object of its own translation
// unit; the factory is created on first use, so the order in which units
// are initialised does not matter.
