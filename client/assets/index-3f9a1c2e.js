// Entry script of the web client; the panel, projector and stage pages build on it.
document.getElementById("app").dataset.ready = "1";
