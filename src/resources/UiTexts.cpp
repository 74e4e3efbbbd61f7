// Built-in UI texts (filled by the UI text table).
