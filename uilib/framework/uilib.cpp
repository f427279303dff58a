// UI_* entry points of drvuilib6. They land here as the library grows.
